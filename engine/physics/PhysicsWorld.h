#pragma once
// The physics of a running World: one simulation shared by the active scene and the persistent
// objects. Each fixed step it applies transform changes (teleports, kinematic targets, re-parented
// or resized colliders), advances the simulation by the fixed step, writes dynamic bodies back to
// their transforms and then calls OnCollisionEnter / OnTriggerEnter for contacts that began.
// Colliders and bodies register themselves when enabled; adding, removing or changing them at any
// time (inside those callbacks too) is safe: structural changes are applied before the next step
// or query.
//
//   engine::World world;
//   world.AddService(std::make_unique<engine::PhysicsWorld>());
//   auto& ball = world.ActiveScene().CreateGameObject("Ball");
//   ball.AddComponent<engine::SphereCollider>();
//   ball.AddComponent<engine::Rigidbody>();
//   world.Frame(0.02f);                          // one physics step: the ball starts to fall
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RaycastHit.h"

#include <memory>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld final : public WorldService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    /// The physics world of the current engine::World, or null.
    static PhysicsWorld* Current();

    void FixedStep(World& world, float fixedDeltaTime) override;
    void LateFrame(World& world) override;
    void BeginFrame(World& world) override;
    /// Frees the old scene's shapes at once (during play big ones are freed on a worker, later).
    void SceneUnloaded(World& world) override;

    /// Gravity applied to every body that uses gravity.
    Vector3 gravity() const;
    void SetGravity(Vector3 value);
    /// Whether queries report trigger colliders.
    bool queriesHitTriggers() const { return hitTriggers; }
    void SetQueriesHitTriggers(bool value) { hitTriggers = value; }

    /// Applies pending transform and structure changes now.
    void SyncTransforms();
    /// See Physics::Raycast.
    bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask);
    /// See Physics::OverlapSphere.
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask);

    /// Whether `collider` has its shape for what it holds now (false while a change waits for the
    /// next sync, or for a collider that is not registered).
    bool HasCurrentShape(const Collider& collider) const;
    /// Milliseconds this world has spent building mesh shapes at its syncs, on the thread that runs
    /// them (what --stats reports as a level load's collider time); cooks on workers are not in it.
    double MeshShapeBuildMs() const;

    /// Number of registered rigid bodies, and of those awake (for benchmarks and tests).
    int BodyCount() const;
    int AwakeBodyCount() const;

private:
    friend class Collider;
    friend class Rigidbody;
    struct Impl;

    // Registration, called by the components.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    Rigidbody* AttachedBody(const Collider& collider) const;
    Bounds ColliderBounds(const Collider& collider) const;
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodyChanged(Rigidbody& body);
    void BodySettingsChanged(Rigidbody& body);

    // Body state, called by Rigidbody once it is registered.
    Vector3 BodyVelocity(const Rigidbody& body, bool angular) const;
    void SetBodyVelocity(Rigidbody& body, Vector3 value, bool angular);
    Vector3 BodyCenterOfMass(const Rigidbody& body) const;
    void ApplyForce(Rigidbody& body, Vector3 value, ForceMode mode, bool torque);
    void SetBodySleeping(Rigidbody& body, bool sleep);
    bool BodySleeping(const Rigidbody& body) const;

    std::unique_ptr<Impl> impl;
    bool hitTriggers = true;
};

} // namespace engine
