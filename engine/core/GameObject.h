#pragma once
// A scene object: a name, a tag, a layer, an active flag, a Transform and components. Scenes own
// their game objects; everything else holds them through engine::Ref.
//
//   auto& bomb = engine::GameObject::Create("Bomb");
//   bomb.tag = "Untagged";
//   auto& timer = bomb.AddComponent<TimedBomb>();
//   bomb.SetActive(false);
//   engine::Destroy(&bomb, 2.0f);             // at the end of the frame two seconds from now
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class Transform;
class Scene;

class GameObject final : public Object {
public:
    /// Makes an empty active object (with its Transform) at the root of the active scene.
    static GameObject& Create(std::string name = "GameObject");

    ~GameObject() override;

    Transform& transform() const { return *transformComponent; }
    Scene& scene() const { return *owningScene; }

    /// Tag and layer are checked by the scene loader against the project's lists.
    std::string tag = "Untagged";
    int layer = 0;
    bool CompareTag(std::string_view other) const { return tag == other; }

    bool activeSelf() const { return selfActive; }
    /// Active itself and every ancestor active.
    bool activeInHierarchy() const { return hierarchyActive; }
    /// Activating runs Awake/OnEnable where due; deactivating runs OnDisable and ends the
    /// sequences of every component below.
    void SetActive(bool value);
    /// True once Destroy has been asked for (the object goes at the end of the frame).
    bool IsDestroyPending() const { return destroyPending; }

    /// Adds a component; Awake and OnEnable run now when the object is active.
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    /// Adds an already made component (the scene loader builds them by type name).
    Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <class T> T* GetComponent() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying) out.push_back(t);
        return out;
    }
    /// This object first, then its descendants depth first; inactive ones only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitHierarchy(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    /// This object first, then its ancestors.
    template <class T> T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->ParentObject())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    /// First object with exactly this name in the loaded scenes (active objects only), or null.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Scene;
    friend class World;
    friend class Transform;
    friend void DontDestroyOnLoad(GameObject&);
    GameObject(std::string name, Scene& scene);

    Component& Attach(std::unique_ptr<Component> component);
    GameObject* ParentObject() const;
    void VisitHierarchy(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    /// Recomputes activeInHierarchy for this subtree and runs the enable/disable hooks.
    void RefreshActive(bool parentActive);
    /// Moves this object's subtree into another scene's ownership.
    void MoveToScene(Scene& target);

    Transform* transformComponent = nullptr;
    Scene* owningScene = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    bool selfActive = true;
    bool hierarchyActive = true;
    bool destroyPending = false;
};

/// Destroys a game object (with its children) or a component at the end of this frame, or at the
/// end of the first frame `delaySeconds` of scaled time from now.
void Destroy(Object* object, float delaySeconds = 0.0f);
inline void Destroy(Object& object, float delaySeconds = 0.0f) {
    Destroy(&object, delaySeconds);
}
/// Moves the object's root to the persistent scene, which survives scene loads.
void DontDestroyOnLoad(GameObject& object);

template <class T> T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const {
    return owner->GetComponentInParent<T>();
}

} // namespace engine
