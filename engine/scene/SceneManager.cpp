#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/ResultLanding.h"
#include "engine/scene/SceneSerializer.h"

#include <atomic>

namespace engine {

struct AsyncOperation::State {
    std::string name;
    std::atomic<float> progress{0.0f};
    bool done = false;      // main thread only
    int polls = 0;          // main thread only: frame boundaries seen while the worker reads
    bool succeeded = false; // main thread only
    // Written by the read job, read on the main thread once `work` has completed.
    ParsedFile file;
    std::string error;
    JobHandle work;
};

bool AsyncOperation::isDone() const {
    return state && state->done;
}
float AsyncOperation::progress() const {
    return state ? state->progress.load() : 0.0f;
}
bool AsyncOperation::succeeded() const {
    return state && state->succeeded;
}
const std::string& AsyncOperation::sceneName() const {
    static const std::string none;
    return state ? state->name : none;
}

namespace {

// The async load waiting for its frame boundary; a later load request replaces it.
std::weak_ptr<AsyncOperation::State> waitingLoad;

void ReplaceWaitingLoad(std::string_view by) {
    if (auto waiting = waitingLoad.lock(); waiting && !waiting->done) {
        waiting->done = true;
        waiting->progress = 1.0f;
        Log::Warning("Loading scene \"" + waiting->name + "\" was replaced by loading \"" + std::string(by) +
                     "\"");
    }
    waitingLoad.reset();
}

/// Builds the parsed scene, swaps it in (the old scene is unloaded first) and activates it.
bool SwitchTo(const std::string& name, const ParsedFile& file) {
    auto built = SceneSerializer::Build(file, name);
    if (!built) return false;
    World::Current().SetActiveScene(std::move(built->scene));
    built->Activate();
    return true;
}

// The world's scene-switch slot runs this at the end of every frame until the worker is done. It
// swaps the scene in itself (and returns null) so that the new scene's Awake/OnEnable run after the
// old scene is gone and while the new one is already the active scene.
std::function<std::unique_ptr<Scene>()> PollLoad(std::shared_ptr<AsyncOperation::State> state) {
    return [state]() -> std::unique_ptr<Scene> {
        if (state->done) return nullptr;
        if (!jobs::ResultLands(state->work.IsCompleted(), state->polls++)) {
            World::Current().RequestSceneSwitch(PollLoad(state));
            return nullptr;
        }
        waitingLoad.reset();
        state->work.Complete(); // an exception of the read (out of memory) surfaces here, as before
        if (!state->file)
            Log::Error("Scene load failed: " + state->error);
        else
            state->succeeded = SwitchTo(state->name, state->file);
        state->progress = 1.0f;
        state->done = true;
        return nullptr;
    };
}

} // namespace

std::string SceneManager::ScenePath(std::string_view name) {
    return "scenes/" + std::string(name) + ".json";
}

void SceneManager::LoadScene(std::string_view name) {
    ReplaceWaitingLoad(name);
    World::Current().RequestSceneSwitch([scene = std::string(name)]() -> std::unique_ptr<Scene> {
        LoadSceneNow(scene);
        return nullptr;
    });
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name) {
    ReplaceWaitingLoad(name);
    auto state = std::make_shared<AsyncOperation::State>();
    state->name = std::string(name);
    // The job holds the state until it has run (and lets go of it then), so a load dropped early
    // never leaves the read writing into freed memory.
    state->work = jobs::ScheduleBlocking([state, path = ScenePath(name)] {
        state->file = SceneSerializer::Read(path, state->error);
        state->progress = 0.9f;
    });
    waitingLoad = state;
    World::Current().RequestSceneSwitch(PollLoad(state));
    return AsyncOperation(state);
}

AsyncOperation SceneManager::PendingAsyncLoad() {
    if (auto waiting = waitingLoad.lock(); waiting && !waiting->done) return AsyncOperation(waiting);
    return {};
}

bool SceneManager::LoadSceneNow(std::string_view name) {
    std::string error;
    ParsedFile file = SceneSerializer::Read(ScenePath(name), error);
    if (!file) {
        Log::Error("Scene load failed: " + error);
        return false;
    }
    return SwitchTo(std::string(name), file);
}

Scene& SceneManager::GetActiveScene() {
    return World::Current().ActiveScene();
}

} // namespace engine
