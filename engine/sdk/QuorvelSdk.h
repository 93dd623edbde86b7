#pragma once
// The publisher's analytics SDK, as the game sees it: an entry object, a ready listener, a start
// that reports ready on a later frame (as the real SDK does once it has reached its servers), and
// the level events. Each event is appended as one JSON line to the analytics file in a file store
// and flushed at once, so a crash never loses what was already reported:
//
//   {"t": 1766542241.125, "event": "level_started", "level": 3}
//
// `t` is the wall-clock time in seconds since 1970. The app installs the SDK with a store and a
// file name (analytics.jsonl in the data dir's store, or the folder and name of --analytics-out);
// without that, Get() installs one that keeps the events in memory only, which is what tests read.
//
//   auto& sdk = engine::QuorvelSdk::Get();
//   sdk.AddReadyListener([] { engine::SceneManager::LoadScene("MainMenu"); });
//   sdk.Start();                         // the listener runs at the start of a later frame
//   sdk.LevelStarted(0);
#include "engine/core/World.h"
#include "engine/storage/FileStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// One level event as it was reported.
struct AnalyticsEvent {
    double t = 0.0;         ///< wall-clock seconds since 1970
    std::string event;      ///< "level_started", "level_completed" or "level_failed"
    std::int64_t level = 0; ///< the level number the game passed
    bool operator==(const AnalyticsEvent& other) const {
        return event == other.event && level == other.level;
    }
};

class QuorvelSdk : public WorldService {
public:
    /// Events go to `fileName` in `store` (null: memory only).
    QuorvelSdk(std::shared_ptr<FileStore> store, std::string fileName);
    ~QuorvelSdk() override;

    /// The entry object: the SDK of the current world (installed memory-only when the app did not).
    static QuorvelSdk& Get();
    /// Installs the SDK into `world`; events go to `fileName` in `store` (null: memory only).
    static QuorvelSdk& Install(World& world, std::shared_ptr<FileStore> store,
                               std::string fileName = "analytics.jsonl");

    /// Calls `listener` once the SDK is ready (at the start of the next frame if it already is).
    void AddReadyListener(std::function<void()> listener);
    /// Starts the SDK; it reports ready at the start of a later frame. A second start does nothing.
    void Start();
    bool IsStarted() const { return started; }
    bool IsReady() const { return ready; }

    void LevelStarted(std::int64_t level);
    void LevelCompleted(std::int64_t level);
    void LevelFailed(std::int64_t level);

    /// Every event reported in this run, in order.
    const std::vector<AnalyticsEvent>& SentEvents() const { return sent; }
    /// The store the events go to, null when they stay in memory.
    const std::shared_ptr<FileStore>& Store() const { return store; }

    /// Reports ready and runs the waiting ready listeners.
    void BeginFrame(World& world) override;

private:
    void Send(const char* event, std::int64_t level);
    void Append(const AnalyticsEvent& event);

    std::shared_ptr<FileStore> store;
    std::string fileName;
    bool prepared = false;
    std::vector<std::function<void()>> waitingListeners;
    std::vector<AnalyticsEvent> sent;
    long startFrame = 0;
    bool started = false;
    bool ready = false;
    bool fileFailed = false;
};

} // namespace engine
