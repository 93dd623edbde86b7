/*
 * Builds game objects, attaches components to them, spreads active state down the transform tree
 * and finds objects across the active and persistent scenes. Attach and RefreshActive both bring
 * components to life in the order Awake, OnEnable, queued Start, and set each flag before its hook
 * so that a nested call does not run the hook twice. Deactivation ends sequences before OnDisable.
 * Destruction is only queued with the World.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

// The Transform goes straight into the component list instead of through Attach, so it is not
// registered and gets no Awake or Start; its flags are set by hand to match.
GameObject::GameObject(std::string name, Scene& scene) : owningScene(&scene) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    t->owner = this;
    t->awoken = true;
    t->started = true;
    transformComponent = t.get();
    components.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name) {
    return World::Current().ActiveScene().CreateGameObject(std::move(name));
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner = this;
    components.push_back(std::move(component));
    auto& world = World::Current();
    world.Register(c);
    if (hierarchyActive) {
        c.awoken = true;
        world.Invoke(c, "Awake", [&] { c.Awake(); });
        // Awake may have enabled or disabled the component, asked for its destruction or
        // deactivated the object, so everything is checked again. If Awake already led to
        // OnEnable, enabledCalled stops a second call here.
        if (c.isEnabled && !c.destroyPending && hierarchyActive && !c.enabledCalled) {
            c.enabledCalled = true;
            world.Invoke(c, "OnEnable", [&] { c.OnEnable(); });
            world.QueueStart(c);
        }
    }
    return c;
}

GameObject* GameObject::ParentObject() const {
    Transform* p = transformComponent->parent();
    return p ? &p->gameObject() : nullptr;
}

// Visits this object, then its children depth first, until the visitor returns false. The wrapping
// lambda copies that false into keepGoing at each level, so a match three levels down also ends
// the loops of the levels above it.
void GameObject::VisitHierarchy(bool includeInactive,
                                const std::function<bool(const GameObject&)>& visit) const {
    if (!includeInactive && !hierarchyActive) return;
    if (!visit(*this)) return;
    for (Transform* child : transformComponent->Children()) {
        bool keepGoing = true;
        child->gameObject().VisitHierarchy(includeInactive, [&](const GameObject& o) {
            keepGoing = visit(o);
            return keepGoing;
        });
        if (!keepGoing) return;
    }
}

void GameObject::SetActive(bool value) {
    if (selfActive == value) return;
    selfActive = value;
    GameObject* parent = ParentObject();
    // A root object has no parent to hold it back, so it counts as having an active one.
    RefreshActive(parent ? parent->activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = selfActive && parentActive && !destroyPending;
    // An unchanged result ends the walk, because descendants depend on this object only through
    // it. A child with selfActive false therefore stays inactive, with its whole subtree, when its
    // parent is activated.
    if (now == hierarchyActive) return;
    hierarchyActive = now;
    auto& world = World::Current();
    world.EnabledChanged();
    if (now) {
        // Index loop: a hook may add components to this object.
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (c.destroying || &c == transformComponent) continue;
            if (!c.awoken) {
                c.awoken = true;
                world.Invoke(c, "Awake", [&] { c.Awake(); });
            }
            // hierarchyActive is read again rather than `now`, since an earlier hook in this loop
            // may have deactivated the object.
            if (hierarchyActive && c.isEnabled && !c.enabledCalled && !c.destroyPending) {
                c.enabledCalled = true;
                world.Invoke(c, "OnEnable", [&] { c.OnEnable(); });
                // A component that was started before gets OnEnable again on reactivation, but not
                // a second Start.
                if (!c.started) world.QueueStart(c);
            }
        }
    } else {
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (&c == transformComponent) continue;
            c.StopAllSequences(); // sequences end when their object is deactivated
            if (c.enabledCalled) {
                c.enabledCalled = false;
                world.Invoke(c, "OnDisable", [&] { c.OnDisable(); });
            }
        }
    }
    auto children = transformComponent->Children(); // a hook may re-parent
    // Passes on the current state, not `now`, so children follow whatever the hooks above left
    // behind.
    for (Transform* child : children) child->gameObject().RefreshActive(hierarchyActive);
}

void GameObject::MoveToScene(Scene& target) {
    if (owningScene == &target) return;
    std::vector<GameObject*> subtree;
    VisitHierarchy(true, [&](const GameObject& o) {
        subtree.push_back(const_cast<GameObject*>(&o));
        return true;
    });
    for (GameObject* o : subtree) {
        auto& from = o->owningScene->objects;
        auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == o; });
        if (it == from.end()) continue;
        target.objects.push_back(std::move(*it));
        // The old slot stays as a null entry instead of being erased, so the positions of other
        // objects in that list do not shift; the searches below test for null for this reason.
        // hasHoles must be set before owningScene changes, or the wrong scene would be marked.
        it->reset();
        o->owningScene->hasHoles = true;
        o->owningScene = &target;
    }
}

namespace {
template <class Pred> GameObject* FindFirst(Pred pred) {
    auto& world = World::Current();
    for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
        for (auto& o : scene->Objects())
            if (o && o->activeInHierarchy() && !o->IsDestroyPending() && pred(*o)) return o.get();
    return nullptr;
}
} // namespace

GameObject* GameObject::Find(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        auto& world = World::Current();
        // A name with a slash is looked up only as a path. If the active scene's match is
        // inactive, the persistent scene is still tried.
        for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
            if (auto* o = scene->FindByPath(name); o && o->activeInHierarchy()) return o;
        return nullptr;
    }
    return FindFirst([&](const GameObject& o) { return o.GetName() == name; });
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    return FindFirst([&](const GameObject& o) { return o.tag == tag; });
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    auto& world = World::Current();
    for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
        for (auto& o : scene->Objects())
            if (o && o->activeInHierarchy() && !o->IsDestroyPending() && o->tag == tag)
                out.push_back(o.get());
    return out;
}

void Destroy(Object* object, float delaySeconds) {
    if (!object || !object->IsAlive()) return;
    World::Current().QueueDestroy(*object, delaySeconds);
}

void DontDestroyOnLoad(GameObject& object) {
    // Ownership moves for the whole tree, so passing a child also takes its root and siblings
    // along.
    Transform& root = object.transform().root();
    root.gameObject().MoveToScene(World::Current().PersistentScene());
}

} // namespace engine
