#pragma once
// A piece of behaviour on a game object. Override the hooks you need; the engine calls them on the
// main thread in the frame order of the engine loop:
//   input → fixed steps (FixedUpdate, physics, OnCollisionEnter/OnTriggerEnter) → Start (new
//   components) → Update → sequences → LateUpdate → render → OnGUI → end-of-frame sequences →
//   deferred destroys → scene switch.
// Awake runs when the component is created on an active object (or when the object first becomes
// active), OnEnable after it and on every re-enable, Start once before the first Update.
// An exception escaping a hook is logged at error level with the component as context.
//
//   class Spinner : public engine::Component {
//   public:
//       float speed = 90.0f;
//       void Update() override { transform().Rotate({0, speed * engine::Time::deltaTime, 0}); }
//   };
//   object.AddComponent<Spinner>().speed = 45.0f;
#include "engine/core/Object.h"
#include "engine/sequence/Sequence.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

/// A C++ type's name as written in code ("Trelvik::VoxelObject"), for messages.
std::string ReadableTypeName(const std::type_info& type);

class GameObject;
class Transform;
class Collider;
class Collision;
struct PointerEventData;

/// What a per-frame pass looks for in the world's enabled components, so that it can pick them out
/// by comparing a byte instead of a dynamic_cast of every component every frame. A type sets its
/// kind in its constructor (its subclasses keep it); every other component is None.
enum class ComponentKind : unsigned char { None, Camera, Light, MeshRenderer, ParticleSystem };

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const;
    /// The game object's name: log lines name the object a component sits on.
    const std::string& GetName() const override;
    /// The component's C++ type name, for messages ("Trelvik::VoxelObject").
    std::string TypeName() const;
    ComponentKind kind() const { return componentKind; }
    /// `T*` when this component is of T's kind (T names one with a static `Kind`), else null.
    template <class T> T* As() {
        return componentKind == T::Kind ? static_cast<T*>(this) : nullptr;
    }

    /// A disabled component gets no Start/Update/LateUpdate/FixedUpdate/OnGUI calls.
    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    /// Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Shortcuts to the game object's component lookups.
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    bool CompareTag(std::string_view tag) const;

    /// Starts a timed sequence owned by this component and runs its first step now.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(const SequenceHandle& handle);
    /// Ends every sequence this component started.
    void StopAllSequences();

    // Lifecycle hooks; empty by default.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerDrag(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

protected:
    explicit Component(ComponentKind kind) : Component() { componentKind = kind; }

private:
    friend class GameObject;
    friend class World;
    GameObject* owner = nullptr;
    bool isEnabled = true;
    bool awoken = false;
    bool started = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool destroying = false;     // its OnDisable/OnDestroy are running: lookups skip it
    bool destroyPending = false; // Destroy was asked for
    int updateSlot = -1;         // index in the world's update list
    int enabledSlot = -1;        // index in the world's enabled list, while it lists the component
    ComponentKind componentKind = ComponentKind::None;
    std::vector<SequenceHandle> sequences;
};

} // namespace engine

// GameObject needs the complete Component; the lookup shortcuts above are defined there.
#include "engine/core/GameObject.h"
