#pragma once
// A sphere collider by centre and radius in local space; the radius scales with the largest axis of
// the transform's scale.
//
//   auto& ball = go.AddComponent<engine::SphereCollider>();
//   ball.SetRadius(0.25f);
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    /// Centre of the sphere in local space.
    Vector3 center() const { return sphereCenter; }
    void SetCenter(Vector3 value);
    /// Radius in local space (its absolute value is used).
    float radius() const { return sphereRadius; }
    void SetRadius(float value);

private:
    Vector3 sphereCenter{0.0f};
    float sphereRadius = 0.5f;
};

} // namespace engine
