#pragma once
// Queries and settings of the running physics world (the PhysicsWorld service of the current
// engine::World). Without that service queries find nothing and settings read their defaults.
//
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(camera.ScreenPointToRay(pointer), hit)) Plant(hit.point);
//   for (engine::Collider* c : engine::Physics::OverlapSphere(bombPosition, 3.0f)) Damage(*c);
#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"

#include <limits>
#include <vector>

namespace engine {

class Collider;

class Physics {
public:
    /// Layer that ordinary ray casts skip.
    static constexpr int IgnoreRaycastLayer = 2;
    /// Every layer.
    static constexpr int AllLayers = ~0;
    /// Every layer except IgnoreRaycastLayer.
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

    /// Gravity of the world, (0, −9.81, 0) by default.
    static Vector3 gravity();
    static void SetGravity(Vector3 value);
    /// Whether ray casts and sphere queries report trigger colliders (project setting, default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);

    /// The nearest collider on the layers of `layerMask` that the ray meets within `maxDistance`.
    static bool Raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers);
    /// True when the ray meets any such collider.
    static bool Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers);
    /// Every collider on the layers of `layerMask` whose shape touches or lies inside the sphere, in the
    /// order the colliders were created (oldest first). A non-convex mesh collider is found when its
    /// surface meets the sphere.
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers);

    /// Applies transform changes and new or changed colliders and bodies now (queries do it themselves).
    static void SyncTransforms();
};

} // namespace engine
