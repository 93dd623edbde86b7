/*
 * Records level events in memory and, given a store, appends each one to a file as a JSON line.
 * Get finds the service in the current world or installs a memory-only one. Start only notes the
 * frame; BeginFrame later turns `ready` on and runs the waiting listeners. Level events go through
 * Send to Append whether or not the SDK has started.
 */
#include "engine/sdk/QuorvelSdk.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <exception>
#include <optional>

namespace engine {

QuorvelSdk::QuorvelSdk(std::shared_ptr<FileStore> store, std::string fileName)
    : store(std::move(store)), fileName(std::move(fileName)) {}
QuorvelSdk::~QuorvelSdk() = default;

QuorvelSdk& QuorvelSdk::Get() {
    World& world = World::Current();
    if (auto* sdk = world.GetService<QuorvelSdk>()) return *sdk;
    return Install(world, nullptr);
}

QuorvelSdk& QuorvelSdk::Install(World& world, std::shared_ptr<FileStore> store, std::string fileName) {
    auto sdk = std::make_unique<QuorvelSdk>(std::move(store), std::move(fileName));
    QuorvelSdk& ref = *sdk;
    world.AddService(std::move(sdk));
    return ref;
}

void QuorvelSdk::AddReadyListener(std::function<void()> listener) {
    // An empty function would throw when called, so it is dropped here.
    if (listener) waitingListeners.push_back(std::move(listener));
}

void QuorvelSdk::Start() {
    if (started) return;
    started = true;
    startFrame = Time::frameCount;
}

void QuorvelSdk::BeginFrame(World&) {
    if (!started || (ready && waitingListeners.empty())) return;
    // A start in frame 10 is reported ready at frame 11 at the earliest.
    if (!ready && Time::frameCount <= startFrame) return;
    ready = true;
    // Taken first: a listener may add another, which then runs at the next frame.
    auto calling = std::move(waitingListeners);
    // A moved-from vector has no guaranteed contents, so it is emptied before listeners can add to
    // it.
    waitingListeners.clear();
    for (auto& listener : calling) {
        try {
            listener();
        } catch (const std::exception& e) {
            Log::Error(std::string("Analytics ready listener failed: ") + e.what());
        } catch (...) {
            Log::Error("Analytics ready listener failed");
        }
    }
}

void QuorvelSdk::LevelStarted(std::int64_t level) {
    Send("level_started", level);
}
void QuorvelSdk::LevelCompleted(std::int64_t level) {
    Send("level_completed", level);
}
void QuorvelSdk::LevelFailed(std::int64_t level) {
    Send("level_failed", level);
}

void QuorvelSdk::Send(const char* event, std::int64_t level) {
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    // Kept in memory first, so a failed write loses nothing from SentEvents.
    sent.push_back({now, event, level});
    Append(sent.back());
}

void QuorvelSdk::Append(const AnalyticsEvent& event) {
    // The first failure ends file output for good: `fileFailed` is never reset.
    if (!store || fileFailed) return;
    std::optional<std::string> failure;
    if (!prepared) {
        failure = store->Prepare();
        prepared = true;
    }
    // Milliseconds are all the servers keep; the rounding keeps the lines short.
    nlohmann::ordered_json line;
    line["t"] = std::round(event.t * 1000.0) / 1000.0;
    line["event"] = event.event;
    line["level"] = event.level;
    // Prepare runs once, at the first event; if it failed, nothing is appended.
    if (!failure) failure = store->Append(fileName, line.dump() + '\n');
    if (failure) {
        fileFailed = true;
        Log::Warning("Analytics: " + *failure + "; level events are kept in memory only");
    }
}

} // namespace engine
