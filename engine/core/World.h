#pragma once
// The running game: the active scene and the persistent one, the frame loop, the sequence
// scheduler and the services (physics, rendering, input, audio) that plug into the frame.
// One World exists at a time; the app makes it at start-up, each test makes its own.
//
//   engine::World world;
//   auto& cube = world.ActiveScene().CreateGameObject("Cube");
//   cube.AddComponent<Spinner>();
//   for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/sequence/Sequence.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Object;
class World;

/// A subsystem that takes part in the frame. Every method has an empty default.
class WorldService {
public:
    virtual ~WorldService() = default;
    /// First thing in a frame: read input.
    virtual void BeginFrame(World&) {}
    /// One fixed step after FixedUpdate: step the simulation and deliver its callbacks.
    virtual void FixedStep(World&, float /*fixedDeltaTime*/) {}
    /// After LateUpdate, before rendering: sync what rendering and audio read.
    virtual void LateFrame(World&) {}
    /// Draw the scene.
    virtual void Render(World&) {}
    /// Around the OnGUI calls: prepare and finish the immediate-mode GUI.
    virtual void BeginGui(World&) {}
    virtual void EndGui(World&) {}
    /// Last thing in a frame, after destroys and a scene switch: present, record, pace.
    virtual void EndFrame(World&) {}
    /// A scene is about to be unloaded (its objects are still there).
    virtual void SceneUnloading(World&, Scene&) {}
    /// A scene change has destroyed the old scene's objects: let go of what they left behind now,
    /// before the freed memory is handed back to the system.
    virtual void SceneUnloaded(World&) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world of this run; aborts with a message when none exists.
    static World& Current();
    static World* CurrentOrNull();

    Scene& ActiveScene() { return *activeScene; }
    /// Holds the objects marked DontDestroyOnLoad.
    Scene& PersistentScene() { return *persistentScene; }
    /// Unloads the active scene now (its objects are destroyed with their hooks) and makes `scene`
    /// the active one. Prefer RequestSceneSwitch from game code.
    void SetActiveScene(std::unique_ptr<Scene> scene);
    /// Registers `release` to run at every scene change, once the old scene is gone: services below
    /// the world that keep freed memory for reuse (the job system's block cache) hand it back there,
    /// so one level's buffers do not stay with the next. Call at start-up; runs on the main thread.
    static void AddSceneChangeRelease(void (*release)());
    /// Runs `makeScene` at the end of this frame and makes its result the active scene; a null result
    /// (a failed load) leaves the current scene running.
    void RequestSceneSwitch(std::function<std::unique_ptr<Scene>()> makeScene);
    bool HasPendingSceneSwitch() const { return static_cast<bool>(pendingScene); }

    /// Runs one frame of `unscaledDeltaTime` seconds in the engine's frame order.
    void Frame(float unscaledDeltaTime);

    /// Asks the main loop to stop after this frame.
    void RequestQuit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }
    /// Runs OnApplicationQuit on every component and the quit hooks, once per world.
    void NotifyQuit();
    /// A function run by NotifyQuit after the components' hooks.
    void AddQuitHook(std::function<void()> hook) { quitHooks.push_back(std::move(hook)); }

    void AddService(std::unique_ptr<WorldService> service);
    template <class T> T* GetService() const {
        for (auto& s : services)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    SequenceScheduler& Sequences() { return sequences; }

    /// Every component of the loaded scenes, in creation order (holes are null; skip them).
    const std::vector<Component*>& AllComponents() const { return updateList; }
    /// The components that are enabled in an active hierarchy (isActiveAndEnabled), in creation
    /// order: what the per-frame passes and the services walk, so that hidden objects cost a frame
    /// nothing however many a level holds. Holes are null; skip them. Kept up to date lazily: the
    /// first call after a component was added, enabled or disabled, or an object (de)activated,
    /// rebuilds it.
    const std::vector<Component*>& EnabledComponents();
    /// Called whenever a component's enabled flag or its object's activity changes.
    void EnabledChanged() { enabledDirty = true; }
    /// Number of live components (Transforms excluded).
    int ComponentCount() const { return liveComponents; }

    // Used by GameObject and Component.
    void Register(Component& component);
    void Unregister(Component& component);
    void QueueStart(Component& component) { startQueue.push_back(&component); }
    void QueueDestroy(Object& object, float delaySeconds);
    /// Runs `call` and logs an escaping exception at error level with the component as context.
    template <class F> void Invoke(Component& component, const char* hook, F&& call) {
        try {
            call();
        } catch (...) {
            ReportHookError(component, hook, std::current_exception());
        }
    }
    void ReportHookError(Component& component, const char* hook, std::exception_ptr error);
    /// Destroys a game object (and its subtree) or a component right away, hooks included.
    void DestroyNow(Object& object);

private:
    struct PendingDestroy {
        Object* object;
        std::shared_ptr<detail::Liveness> life;
        double dueTime;
    };
    void RunStarts();
    void RunDestroys();
    void UnloadScene(Scene& scene);
    void DestroyObjectTree(GameObject& object);
    void DestroyComponent(Component& component, bool removeFromOwner);
    void CompactUpdateList();
    void RebuildEnabledList();
    /// Runs `call` on every started component that is enabled in an active hierarchy.
    template <class F> void RunPass(const char* hook, F&& call);

    std::unique_ptr<Scene> activeScene;
    std::unique_ptr<Scene> persistentScene;
    std::function<std::unique_ptr<Scene>()> pendingScene;
    std::vector<std::unique_ptr<WorldService>> services;
    SequenceScheduler sequences;
    std::vector<Component*> updateList;
    std::vector<Component*> startQueue;
    std::vector<Component*> enabledList; ///< see EnabledComponents
    std::vector<Component*> passList;    ///< the enabled list as a running pass walks it
    bool enabledDirty = false;
    bool passRunning = false;
    std::vector<PendingDestroy> destroyQueue;
    std::vector<std::function<void()>> quitHooks;
    double fixedAccumulator = 0.0;
    int liveComponents = 0;
    int updateHoles = 0;
    bool quitRequested = false;
    bool quitNotified = false;
};

/// The first active component of type T in the loaded scenes (creation order), or null.
template <class T> T* FindObjectOfType();

} // namespace engine

#include "engine/core/Component.h"

namespace engine {
template <class T> T* FindObjectOfType() {
    for (Component* c : World::Current().EnabledComponents())
        if (c && c->isActiveAndEnabled())
            if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}
} // namespace engine
