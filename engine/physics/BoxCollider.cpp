/*
 * Stores a new centre or size and reports it through ShapeChanged; an equal value triggers no
 * rebuild.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::SetCenter(Vector3 value) {
    if (value == boxCenter) return;
    boxCenter = value;
    ShapeChanged();
}

void BoxCollider::SetSize(Vector3 value) {
    if (value == boxSize) return;
    boxSize = value;
    ShapeChanged();
}

} // namespace engine
