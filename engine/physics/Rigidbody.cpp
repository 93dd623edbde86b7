/*
 * Keeps a body's settings in the component and passes changes on to the physics world while the
 * body is registered there. Setters store the value first and then notify the world, so the world
 * can read the new value from the component. Velocities, forces and sleep go to the world's record
 * of the body instead. Without a slot or a current world, velocities fall back to held fields,
 * while forces and sleep requests are dropped.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// The slot comes in as an argument because this free function cannot read the private physicsSlot.
// Null means either no registration (slot -1) or no current world.
PhysicsWorld* WorldOf(const Rigidbody&, int slot) {
    return slot >= 0 ? PhysicsWorld::Current() : nullptr;
}
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

void Rigidbody::SetMass(float value) {
    // Infinity is clamped down to 1e-07 as well, not up to a large mass.
    if (!std::isfinite(value) || value < 1e-7f) {
        Log::Warning("Rigidbody mass must be positive and finite; " + std::to_string(value) +
                         " is clamped to 1e-07",
                     this);
        value = 1e-7f;
    }
    // Compared after clamping: a second SetMass(0) warns again but reports no change, as 1e-07 is
    // already stored.
    if (value == bodyMass) return;
    bodyMass = value;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodyChanged(*this);
}

void Rigidbody::SetDrag(float value) {
    // Negative drag becomes 0. The finite test catches infinity, which std::max alone would let
    // through.
    linearDrag = std::isfinite(value) ? std::max(0.0f, value) : 0.0f;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodySettingsChanged(*this);
}

void Rigidbody::SetAngularDrag(float value) {
    rotationalDrag = std::isfinite(value) ? std::max(0.0f, value) : 0.0f;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodySettingsChanged(*this);
}

void Rigidbody::SetIsKinematic(bool value) {
    // UsesHull reads this flag to decide whether a non-convex mesh collider on the body becomes a
    // hull, so only a real change is reported.
    if (value == kinematic) return;
    kinematic = value;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodyChanged(*this);
}

void Rigidbody::SetUseGravity(bool value) {
    gravity = value;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodySettingsChanged(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints value) {
    freeze = value;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodySettingsChanged(*this);
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation value) {
    interpolationMode = value;
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode value) {
    detection = value;
    if (auto* w = WorldOf(*this, physicsSlot)) w->BodySettingsChanged(*this);
}

Vector3 Rigidbody::velocity() const {
    if (auto* w = WorldOf(*this, physicsSlot)) return w->BodyVelocity(*this, false);
    return heldVelocity;
}

void Rigidbody::SetVelocity(Vector3 value) {
    if (!Finite(value)) {
        Log::Error("Rigidbody velocity must be finite; ignored", this);
        return;
    }
    // Either the world or the held field takes the value, not both.
    if (auto* w = WorldOf(*this, physicsSlot))
        w->SetBodyVelocity(*this, value, false);
    else
        heldVelocity = value;
}

Vector3 Rigidbody::angularVelocity() const {
    if (auto* w = WorldOf(*this, physicsSlot)) return w->BodyVelocity(*this, true);
    return heldAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 value) {
    if (!Finite(value)) {
        Log::Error("Rigidbody angular velocity must be finite; ignored", this);
        return;
    }
    if (auto* w = WorldOf(*this, physicsSlot))
        w->SetBodyVelocity(*this, value, true);
    else
        heldAngularVelocity = value;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (auto* w = WorldOf(*this, physicsSlot)) return w->BodyCenterOfMass(*this);
    // An unregistered body yields the world origin, not its transform's position.
    return Vector3{0.0f};
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!Finite(force)) {
        Log::Error("Rigidbody.AddForce needs a finite vector; ignored", this);
        return;
    }
    // Unlike a velocity, a force on an unregistered body is not held for later.
    if (auto* w = WorldOf(*this, physicsSlot)) w->ApplyForce(*this, force, mode, false);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!Finite(torque)) {
        Log::Error("Rigidbody.AddTorque needs a finite vector; ignored", this);
        return;
    }
    if (auto* w = WorldOf(*this, physicsSlot)) w->ApplyForce(*this, torque, mode, true);
}

void Rigidbody::Sleep() {
    if (auto* w = WorldOf(*this, physicsSlot)) w->SetBodySleeping(*this, true);
}

void Rigidbody::WakeUp() {
    if (auto* w = WorldOf(*this, physicsSlot)) w->SetBodySleeping(*this, false);
}

bool Rigidbody::IsSleeping() const {
    if (auto* w = WorldOf(*this, physicsSlot)) return w->BodySleeping(*this);
    return false;
}

void Rigidbody::OnEnable() {
    // Asks for the current world directly: WorldOf would return null here, since the slot is still
    // -1 before registration.
    if (auto* physics = PhysicsWorld::Current()) physics->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (auto* physics = PhysicsWorld::Current()) physics->RemoveBody(*this);
}

} // namespace engine
