/*
 * Runs the game a frame at a time and owns what takes part in it. Components enter updateList
 * through Register; EnabledComponents filters that list when something has changed, and RunPass
 * calls a hook on the result. Removal leaves null holes, so the slot numbers stored in the
 * components stay valid until the end of the frame, when CompactUpdateList may renumber them.
 * Queued destroys and a requested scene switch also wait for the end of the frame. Component hooks
 * go through Invoke, so one that throws is logged and the rest still run.
 */
#include "engine/core/World.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SystemHeap.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/profile/FrameProfile.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
World* current = nullptr;
}

World::World()
    : activeScene(std::make_unique<Scene>("Untitled")),
      persistentScene(std::make_unique<Scene>("DontDestroyOnLoad")) {
    if (current) {
        std::fprintf(stderr, "Only one engine::World may exist at a time\n");
        std::abort();
    }
    current = this;
    Time::Reset();
    sequences.SetErrorHandler([](const void* owner, std::exception_ptr error) {
        // The scheduler hands back the owner as an untyped pointer, so a sequence's owner has to
        // be given to it as a Component pointer for this cast to hold.
        auto* component = static_cast<Component*>(const_cast<void*>(owner));
        if (component) World::Current().ReportHookError(*component, "sequence", error);
    });
}

World::~World() {
    // Scenes go first so that their components still find the world and its services.
    UnloadScene(*activeScene);
    UnloadScene(*persistentScene);
    sequences.StopAll();
    services.clear();
    current = nullptr;
}

World& World::Current() {
    if (!current) {
        std::fprintf(stderr, "No engine::World exists: create one before making scene objects\n");
        std::abort();
    }
    return *current;
}

World* World::CurrentOrNull() {
    return current;
}

void World::AddService(std::unique_ptr<WorldService> service) {
    services.push_back(std::move(service));
}

void World::Register(Component& component) {
    // Transforms take no slot, which keeps them out of the passes and out of ComponentCount.
    if (dynamic_cast<Transform*>(&component)) return;
    component.updateSlot = static_cast<int>(updateList.size());
    updateList.push_back(&component);
    ++liveComponents;
    enabledDirty = true;
}

void World::Unregister(Component& component) {
    // No slot means the component is not registered, so a second call changes nothing.
    if (component.updateSlot < 0) return;
    if (component.enabledSlot >= 0) {
        enabledList[static_cast<std::size_t>(component.enabledSlot)] = nullptr;
        component.enabledSlot = -1;
    }
    // Destroyed from a hook (DestroyNow): the running pass must not reach it.
    if (passRunning)
        std::replace(passList.begin(), passList.end(), &component, static_cast<Component*>(nullptr));
    // Set to null rather than erased: erasing would shift the later entries away from their stored
    // slots.
    updateList[static_cast<std::size_t>(component.updateSlot)] = nullptr;
    component.updateSlot = -1;
    ++updateHoles;
    --liveComponents;
}

const std::vector<Component*>& World::EnabledComponents() {
    if (enabledDirty) RebuildEnabledList();
    return enabledList;
}

void World::RebuildEnabledList() {
    // The old slots are cleared first. A component that drops out of the list would otherwise keep
    // its number, and Unregister would then blank another component's entry.
    for (Component* c : enabledList)
        if (c) c->enabledSlot = -1;
    enabledList.clear();
    for (Component* c : updateList)
        if (c && c->isActiveAndEnabled()) {
            c->enabledSlot = static_cast<int>(enabledList.size());
            enabledList.push_back(c);
        }
    enabledDirty = false;
}

template <class F> void World::RunPass(const char* hook, F&& call) {
    // The pass walks its own copy: a hook may enable or disable components (the list is rebuilt on
    // the next call), and one destroyed by a hook is taken out of the copy by Unregister.
    passList = EnabledComponents();
    passRunning = true;
    for (std::size_t i = 0; i < passList.size(); ++i) {
        Component* c = passList[i];
        // The flags are read again here because an earlier hook of the same pass may have disabled
        // this component or its object.
        if (c && c->started && c->isEnabled && c->owner->hierarchyActive) Invoke(*c, hook, [&] { call(*c); });
    }
    passRunning = false;
}

void World::ReportHookError(Component& component, const char* hook, std::exception_ptr error) {
    std::string what = "unknown exception";
    // Rethrowing is how the stored exception's type is found; one not derived from std::exception
    // keeps the general text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error(component.TypeName() + "." + hook + " failed: " + what, &component);
}

void World::QueueDestroy(Object& object, float delaySeconds) {
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        if (go->destroyPending) return;
        // Marked at once, so path searches skip the object and further requests are ignored. A
        // delayed request sets no mark, so an earlier destroy can still be queued beside it: after
        // one for 5 seconds, an immediate one still takes effect this frame.
        if (delaySeconds <= 0.0f) go->destroyPending = true;
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("A Transform cannot be destroyed on its own; destroy its game object", c);
            return;
        }
        if (c->destroyPending) return;
        if (delaySeconds <= 0.0f) c->destroyPending = true;
    }
    destroyQueue.push_back({&object, object.LivenessToken(), Time::time + std::max(0.0f, delaySeconds)});
}

void World::Frame(float unscaledDeltaTime) {
    unscaledDeltaTime = std::max(0.0f, unscaledDeltaTime);
    Time::frameCount += 1;
    Time::unscaledDeltaTime = unscaledDeltaTime;
    Time::unscaledTime += unscaledDeltaTime;
    // A negative time scale counts as 0, so scaled time does not run backwards.
    float scaled = unscaledDeltaTime * std::max(0.0f, Time::timeScale);
    Time::time += scaled;
    sequences.BeginFrame(Time::frameCount, Time::time);

    {
        FrameProfile::Scope scope("input");
        for (auto& s : services) s->BeginFrame(*this);
    }

    // Fixed steps from an accumulator of scaled time.
    std::optional<FrameProfile::Scope> physicsScope;
    physicsScope.emplace("physics step");
    // Time short of a whole step carries over: with steps of 0.02, a frame of 0.05 runs two and
    // leaves 0.01. The cap means that a stall of 5 seconds feeds in only a third of a second, at
    // most 17 such steps.
    fixedAccumulator += std::min(scaled, Time::maximumDeltaTime);
    // Read once per frame, so a hook that changes the step length affects the next frame.
    const float fixedDt = Time::fixedDeltaTime;
    // The small margin lets a sum that rounding left just under a step still run it. A step length
    // of 0 runs none, as the loop would not end.
    while (fixedDt > 0.0f && fixedAccumulator >= fixedDt - 1e-7) {
        fixedAccumulator -= fixedDt;
        Time::fixedTime += fixedDt;
        Time::deltaTime = fixedDt;
        RunPass("FixedUpdate", [](Component& c) { c.FixedUpdate(); });
        for (auto& s : services) s->FixedStep(*this, fixedDt);
    }
    // The fixed steps put their own length here; from now on hooks see the frame's time again.
    Time::deltaTime = scaled;
    physicsScope.reset();

    std::optional<FrameProfile::Scope> updateScope;
    updateScope.emplace("update");
    // Start comes before a component's first Update. Components started here have missed this
    // frame's fixed steps, so their first FixedUpdate falls in a later frame.
    RunStarts();

    RunPass("Update", [](Component& c) { c.Update(); });
    updateScope.reset();

    {
        FrameProfile::Scope scope("sequences");
        sequences.ResumeFrame();
    }

    RunPass("LateUpdate", [](Component& c) { c.LateUpdate(); });

    std::optional<FrameProfile::Scope> renderScope;
    renderScope.emplace("render");
    for (auto& s : services) s->LateFrame(*this);
    for (auto& s : services) s->Render(*this);

    for (auto& s : services) s->BeginGui(*this);
    RunPass("OnGUI", [](Component& c) { c.OnGUI(); });
    for (auto& s : services) s->EndGui(*this);
    renderScope.reset();

    sequences.ResumeEndOfFrame();
    // Comes after rendering and the end-of-frame sequences, so whatever they queue for immediate
    // destruction goes in this frame too.
    RunDestroys();

    if (pendingScene) {
        // Taken out before it is called, so a request made while the scene is being built is kept
        // for the next frame.
        auto make = std::move(pendingScene);
        pendingScene = nullptr;
        std::unique_ptr<Scene> next;
        try {
            // The old scene is still whole while the new one is built. If this throws, `next`
            // stays null and the old scene runs on.
            next = make();
        } catch (const std::exception& e) {
            Log::Error(std::string("Scene load failed: ") + e.what());
        }
        if (next) SetActiveScene(std::move(next));
    }

    CompactUpdateList();
    FrameProfile::Scope present("present");
    for (auto& s : services) s->EndFrame(*this);
}

void World::RunStarts() {
    // Index loop: a Start may create components, whose Start then runs in this same pass.
    for (std::size_t i = 0; i < startQueue.size(); ++i) {
        Component* c = startQueue[i];
        // Entries are null where DestroyComponent removed a component, and a component queued
        // twice is already started the second time.
        if (!c || c->started || c->destroying) continue;
        if (!c->isActiveAndEnabled()) continue; // queued again when it is next enabled
        // Set before the call: a Start that throws is not run again, and its component still gets
        // its updates.
        c->started = true;
        Invoke(*c, "Start", [&] { c->Start(); });
    }
    startQueue.clear();
}

void World::RunDestroys() {
    // Destroys may queue further destroys (OnDestroy of one object destroying another): loop.
    for (int guard = 0; guard < 64 && !destroyQueue.empty(); ++guard) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& entry : destroyQueue) (entry.dueTime <= Time::time + 1e-9 ? due : later).push_back(entry);
        if (due.empty()) break;
        // Replaced before any hook runs, so destroys queued by OnDestroy land in the new queue and
        // are handled in the next round. Whatever is left after 64 rounds waits for the next
        // frame.
        destroyQueue = std::move(later);
        for (auto& entry : due) {
            // The object may have gone with its parent or through an earlier entry. The token is
            // shared and outlives it, so it can be asked when the object pointer no longer can.
            if (!entry.life->alive) continue;
            DestroyNow(*entry.object);
        }
    }
}

void World::DestroyNow(Object& object) {
    if (!object.IsAlive()) return;
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        DestroyObjectTree(*go);
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        if (!dynamic_cast<Transform*>(c)) DestroyComponent(*c, true);
    }
}

void World::DestroyComponent(Component& c, bool removeFromOwner) {
    if (c.destroying) return;
    // Set before the hooks, so one that destroys its own component again returns at the check
    // above.
    c.destroying = true;
    c.StopAllSequences();
    // OnDisable runs only to match an earlier enable, and OnDestroy below only for a component
    // that was awoken.
    if (c.enabledCalled) {
        c.enabledCalled = false;
        Invoke(c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.awoken && !dynamic_cast<Transform*>(&c)) Invoke(c, "OnDestroy", [&] { c.OnDestroy(); });
    Unregister(c);
    // Blanked rather than erased, because RunStarts may be walking this queue by index.
    std::replace(startQueue.begin(), startQueue.end(), &c, static_cast<Component*>(nullptr));
    if (removeFromOwner) {
        auto& list = c.owner->components;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
        if (it != list.end()) {
            // Held here so that the list has closed up before the component's destructor runs.
            std::unique_ptr<Component> doomed = std::move(*it);
            list.erase(it);
            doomed->MarkDead();
        }
    }
}

void World::DestroyObjectTree(GameObject& root) {
    // Children first, as they were added; then the object itself.
    auto children = root.transform().Children();
    // This walks a copy, since each destroyed child erases itself from the parent's own list.
    for (Transform* child : children)
        if (child->gameObject().IsAlive()) DestroyObjectTree(child->gameObject());
    root.destroyPending = true;
    // The components stay in the list, so the index holds, and the size is read each time in case
    // a hook appends one.
    for (std::size_t i = 0; i < root.components.size(); ++i) DestroyComponent(*root.components[i], false);
    if (Transform* parent = root.transform().parent()) std::erase(parent->children, &root.transform());
    root.transform().parentTransform = nullptr;
    // Marked dead only after the hooks of all components have run, so these still find their
    // siblings alive.
    for (auto& c : root.components) c->MarkDead();
    root.MarkDead();
    Scene& scene = *root.owningScene;
    auto it =
        std::find_if(scene.objects.begin(), scene.objects.end(), [&](auto& p) { return p.get() == &root; });
    if (it != scene.objects.end()) {
        std::unique_ptr<GameObject> doomed = std::move(*it);
        scene.objects.erase(it);
    }
}

void World::UnloadScene(Scene& scene) {
    // Services hear of it first, while the objects can still be looked at.
    for (auto& s : services) s->SceneUnloading(*this, scene);
    // Roots in creation order; each takes its subtree with it.
    for (GameObject* root : scene.RootObjects())
        if (root->IsAlive()) DestroyObjectTree(*root);
    scene.objects.clear();
}

namespace {
// Kept for the process rather than per world, so a release registered once also serves worlds made
// later.
std::vector<void (*)()>& SceneChangeReleases() {
    static std::vector<void (*)()> releases;
    return releases;
}
} // namespace

void World::AddSceneChangeRelease(void (*release)()) {
    if (release) SceneChangeReleases().push_back(release);
}

void World::SetActiveScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    UnloadScene(*activeScene);
    std::erase_if(destroyQueue, [](const PendingDestroy& d) { return !d.life->alive; });
    activeScene = std::move(scene);
    // Time left over from the old level must not count towards a step of the new one.
    fixedAccumulator = 0.0;
    // Services let go first, then the registered releases, and the heap is trimmed last, since
    // only memory already freed can go back.
    for (auto& s : services) s->SceneUnloaded(*this);
    for (auto release : SceneChangeReleases()) release();
    // The level before is gone: the pages it freed go back to the system rather than staying in
    // the heaps of the threads that made them.
    SystemHeap::ReturnFreedPages();
}

void World::RequestSceneSwitch(std::function<std::unique_ptr<Scene>()> makeScene) {
    // A second request before the switch replaces the first.
    pendingScene = std::move(makeScene);
}

void World::NotifyQuit() {
    if (quitNotified) return;
    // Set first, so a hook that calls NotifyQuit does not start the round again.
    quitNotified = true;
    // The count is fixed here, so components created by these hooks are not called. Disabled
    // components are, as long as their object is active.
    std::size_t count = updateList.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updateList[i];
        if (c && c->owner->hierarchyActive) Invoke(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
    for (auto& hook : quitHooks) {
        try {
            hook();
        } catch (const std::exception& e) {
            Log::Error(std::string("Quit hook failed: ") + e.what());
        }
    }
}

void World::CompactUpdateList() {
    // Waits until there are 256 holes or a quarter of the list is holes: of 100 entries, 24 holes
    // are left alone and 25 are closed.
    if (updateHoles < 256 && updateHoles * 4 < static_cast<int>(updateList.size())) return;
    std::size_t out = 0;
    for (Component* c : updateList) {
        if (!c) continue;
        // Entries move down in order, so creation order is kept, and each component's slot follows
        // its new place for Unregister.
        c->updateSlot = static_cast<int>(out);
        updateList[out++] = c;
    }
    updateList.resize(out);
    updateHoles = 0;
}

} // namespace engine
