/*
 * Each setter ignores an equal value, so ShapeChanged runs only when the centre or radius really
 * differs.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

void SphereCollider::SetCenter(Vector3 value) {
    if (value == sphereCenter) return;
    sphereCenter = value;
    ShapeChanged();
}

void SphereCollider::SetRadius(float value) {
    if (value == sphereRadius) return;
    sphereRadius = value;
    ShapeChanged();
}

} // namespace engine
