/*
 * Turns the pointer position into a physics hit and tests the tag of what was hit. Cast goes
 * first, because HitTagged reads the hit it fills in; a hit without a collider matches no tag.
 */
#include "game/pointer/PointerRay.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace PointerRay {

bool Cast(engine::RaycastHit& hit) {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    return engine::Physics::Raycast(camera->ScreenPointToRay(engine::Input::mousePosition()), hit);
}

bool HitTagged(const engine::RaycastHit& hit, std::string_view tag) {
    return hit.collider && hit.collider->gameObject().CompareTag(tag);
}

} // namespace PointerRay
