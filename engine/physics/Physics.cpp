/*
 * Looks up the current physics world anew on each call and hands the call on, so nothing is cached
 * that could outlive that world. The null check after each lookup picks the fallback. A setting
 * made while no world exists is dropped with a warning, not saved for a world created later.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
const Vector3 defaultGravity{0.0f, -9.81f, 0.0f};
}

Vector3 Physics::gravity() {
    auto* physics = PhysicsWorld::Current();
    return physics ? physics->gravity() : defaultGravity;
}

void Physics::SetGravity(Vector3 value) {
    if (auto* physics = PhysicsWorld::Current())
        physics->SetGravity(value);
    else
        Log::Warning("Physics.gravity set without a physics world; ignored");
}

bool Physics::queriesHitTriggers() {
    auto* physics = PhysicsWorld::Current();
    return physics ? physics->queriesHitTriggers() : true;
}

void Physics::SetQueriesHitTriggers(bool value) {
    if (auto* physics = PhysicsWorld::Current())
        physics->SetQueriesHitTriggers(value);
    else
        Log::Warning("Physics.queriesHitTriggers set without a physics world; ignored");
}

// `hit` is written only when something is met, so after a miss it still holds what the caller had
// in it.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    auto* physics = PhysicsWorld::Current();
    return physics && physics->Raycast(ray, &hit, maxDistance, layerMask);
}

// The null hit only leaves out the copy of the result; the search for the nearest collider runs in
// full.
bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    auto* physics = PhysicsWorld::Current();
    return physics && physics->Raycast(ray, nullptr, maxDistance, layerMask);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask) {
    auto* physics = PhysicsWorld::Current();
    return physics ? physics->OverlapSphere(center, radius, layerMask) : std::vector<Collider*>{};
}

void Physics::SyncTransforms() {
    if (auto* physics = PhysicsWorld::Current()) physics->SyncTransforms();
}

} // namespace engine
