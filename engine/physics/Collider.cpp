/*
 * Passes a collider's enabling, disabling, changes and queries on to the current PhysicsWorld,
 * which keeps the record that physicsSlot points to. Without a world or a slot, a change is only
 * stored in the collider and queries return null or a zero box.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

void Collider::SetIsTrigger(bool value) {
    if (trigger == value) return;
    trigger = value;
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (auto* physics = PhysicsWorld::Current(); physics && physicsSlot >= 0)
        return physics->AttachedBody(*this);
    return nullptr;
}

Bounds Collider::bounds() const {
    if (auto* physics = PhysicsWorld::Current(); physics && physicsSlot >= 0)
        return physics->ColliderBounds(*this);
    return Bounds{transform().position(), Vector3{0.0f}};
}

void Collider::OnEnable() {
    if (auto* physics = PhysicsWorld::Current()) physics->AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* physics = PhysicsWorld::Current()) physics->RemoveCollider(*this);
}

// Before registration nothing needs reporting: AddCollider marks the new record's shape dirty, so
// values set earlier are picked up then.
void Collider::ShapeChanged() {
    if (auto* physics = PhysicsWorld::Current(); physics && physicsSlot >= 0) physics->ColliderChanged(*this);
}

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

} // namespace engine
