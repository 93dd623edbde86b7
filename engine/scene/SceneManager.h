#pragma once
// Loading scenes by name ("scenes/NAME.json" in the packed assets). A load replaces the active
// scene; objects marked DontDestroyOnLoad live on in the persistent scene. A load that fails logs
// one error and leaves the current scene running.
//
//   engine::SceneManager::LoadScene("Level2");                   // at the end of this frame
//   engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync("Level3");
//   co_await engine::WaitUntil([op] { return op.isDone(); });   // read and parsed on a worker
//   engine::SceneManager::GetActiveScene().name();               // "Level3"
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Scene;

/// The handle of a scene load in progress.
class AsyncOperation {
public:
    struct State;
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<State> state) : state(std::move(state)) {}

    /// True for the handle of a load (false for a default-made one).
    bool valid() const { return state != nullptr; }
    /// True once the load has finished (the scene is in place, or the load failed or was replaced).
    bool isDone() const;
    /// 0 at the start, 0.9 once read and parsed (waiting for the frame boundary), 1 when done.
    float progress() const;
    /// True when the load finished with the new scene active.
    bool succeeded() const;
    /// The scene being loaded.
    const std::string& sceneName() const;

private:
    std::shared_ptr<State> state;
};

class SceneManager {
public:
    /// Loads a scene at the end of the current frame (read and built on the main thread).
    static void LoadScene(std::string_view name);
    /// Reads and parses the scene file on a worker thread; the scene is built and activated at the
    /// end of the first frame after that, replacing the loaded one.
    static AsyncOperation LoadSceneAsync(std::string_view name);
    /// The asynchronous load still on its way (read, parsed or waiting for its frame boundary), or
    /// an invalid operation when none is: what a loading screen follows.
    static AsyncOperation PendingAsyncLoad();
    /// Loads a scene right now (start-up, tools). Returns false after logging the error.
    static bool LoadSceneNow(std::string_view name);
    /// The active scene of the current world.
    static Scene& GetActiveScene();
    /// The asset path of a scene name ("scenes/NAME.json").
    static std::string ScenePath(std::string_view name);
};

} // namespace engine
