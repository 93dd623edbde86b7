#pragma once
// Base of the shapes a game object collides with. A collider on an object with no rigid body above
// it is static; under a Rigidbody (on the same object or an ancestor, nearest first) it is part of
// that body. A trigger collider does not push anything: it reports entries through OnTriggerEnter.
//
//   auto& zone = goal.AddComponent<engine::BoxCollider>();
//   zone.SetSize({4, 2, 4});
//   zone.SetIsTrigger(true);
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    /// A trigger reports entries instead of colliding.
    bool isTrigger() const { return trigger; }
    void SetIsTrigger(bool value);

    /// The rigid body this collider moves with (nearest enabled one on this object or above), or null.
    Rigidbody* attachedRigidbody() const;
    /// World-space box around the collider's shape as last synchronised; a zero box at the object's
    /// position when the collider has no shape (a mesh collider without a mesh).
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    /// Subclasses call this when their shape parameters change so that the shape is rebuilt.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    bool trigger = false;
    int physicsSlot = -1; // index of this collider's record in the physics world, -1 when not registered
};

} // namespace engine
