#pragma once
// A body moved by the physics world. Its colliders are those on its own object and on child objects
// down to the next Rigidbody. A dynamic body writes its pose back to the transform after every
// physics step; a kinematic one follows its transform and pushes dynamic bodies out of its way.
// Moving the transform of a dynamic body teleports it (its velocity is kept).
//
//   auto& body = crate.AddComponent<engine::Rigidbody>();
//   body.SetMass(2.0f);
//   body.SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
//   body.AddForce({0, 0, 8}, engine::ForceMode::Impulse);     // +4 m/s along z
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld;

class Rigidbody final : public Component {
public:
    /// Mass in kilograms; values below 1e-7 (or not finite) are refused with a warning and clamped.
    float mass() const { return bodyMass; }
    void SetMass(float value);
    /// Linear drag: each step the velocity is divided by (1 + drag × step length).
    float drag() const { return linearDrag; }
    void SetDrag(float value);
    /// Angular drag, applied the same way to the angular velocity.
    float angularDrag() const { return rotationalDrag; }
    void SetAngularDrag(float value);
    /// A kinematic body is moved only through its transform.
    bool isKinematic() const { return kinematic; }
    void SetIsKinematic(bool value);
    /// Whether the world's gravity pulls this body.
    bool useGravity() const { return gravity; }
    void SetUseGravity(bool value);
    /// World axes this body may not move along or turn about.
    RigidbodyConstraints constraints() const { return freeze; }
    void SetConstraints(RigidbodyConstraints value);
    /// How the transform is placed between physics steps.
    RigidbodyInterpolation interpolation() const { return interpolationMode; }
    void SetInterpolation(RigidbodyInterpolation value);
    /// Discrete, or swept (any continuous mode) for fast small bodies.
    CollisionDetectionMode collisionDetectionMode() const { return detection; }
    void SetCollisionDetectionMode(CollisionDetectionMode value);

    /// Linear velocity in world space (m/s) at the body's centre of mass.
    Vector3 velocity() const;
    void SetVelocity(Vector3 value);
    /// Angular velocity in world space (radians/s).
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 value);
    /// Centre of mass in world space.
    Vector3 worldCenterOfMass() const;

    /// Pushes the body at its centre of mass; non-finite vectors are refused with an error.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// Turns the body about its centre of mass (world-space axis × amount).
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    /// Puts the body to sleep until something touches or pushes it.
    void Sleep();
    /// Wakes a sleeping body.
    void WakeUp();
    /// True while the body sleeps (resting bodies fall asleep after a while).
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    float bodyMass = 1.0f;
    float linearDrag = 0.0f;
    float rotationalDrag = 0.05f;
    bool kinematic = false;
    bool gravity = true;
    RigidbodyConstraints freeze = RigidbodyConstraints::None;
    RigidbodyInterpolation interpolationMode = RigidbodyInterpolation::None;
    CollisionDetectionMode detection = CollisionDetectionMode::Discrete;
    // Velocities held while the body is not in a physics world.
    Vector3 heldVelocity{0.0f};
    Vector3 heldAngularVelocity{0.0f};
    int physicsSlot = -1; // index of this body's record in the physics world, -1 when not registered
};

} // namespace engine
