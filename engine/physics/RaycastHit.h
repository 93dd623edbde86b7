#pragma once
// The nearest collider a ray met, as Physics::Raycast reports it.
//
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(ray, hit)) bomb.transform().SetPosition(hit.point + hit.normal * 0.5f);
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr; ///< the collider hit
    Vector3 point{0.0f};          ///< world point where the ray met the surface
    Vector3 normal{0.0f};         ///< unit surface normal at `point`, facing the ray's side
    float distance = 0.0f;        ///< distance from the ray's origin to `point`

    /// The rigid body the collider belongs to, or null.
    Rigidbody* rigidbody() const;
    /// The transform of the collider hit.
    Transform* transform() const;
};

} // namespace engine
