#pragma once
// A box collider, by centre and size in the object's local space (scaled with the transform).
// The default unit box is the collision half of the platform's unit cube.
//
//   auto& box = wall.AddComponent<engine::BoxCollider>();
//   box.SetSize({10, 3, 0.5f});
//   box.SetCenter({0, 1.5f, 0});
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    /// Centre of the box in local space.
    Vector3 center() const { return boxCenter; }
    void SetCenter(Vector3 value);
    /// Full size of the box in local space; negative components count as their absolute value.
    Vector3 size() const { return boxSize; }
    void SetSize(Vector3 value);

private:
    Vector3 boxCenter{0.0f};
    Vector3 boxSize{1.0f};
};

} // namespace engine
