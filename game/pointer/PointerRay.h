#pragma once
// The one ray the game casts for the finger: from the main camera through the primary pointer's
// screen position, unlimited in length, on every layer but "Ignore Raycast". The charge ring, the
// bomb planting, the camera orbit and the drag all ask it the same question ("what is under the
// finger?"), so they agree on the answer in every frame.
//
//   engine::RaycastHit hit;
//   if (PointerRay::Cast(hit) && PointerRay::HitTagged(hit, "OrbitObj")) PlantAt(hit.point);
#include "engine/physics/RaycastHit.h"

#include <string_view>

namespace PointerRay {

/// Casts the ray; false when there is no main camera or nothing is hit.
bool Cast(engine::RaycastHit& hit);
/// True when the object of the collider hit carries `tag`.
bool HitTagged(const engine::RaycastHit& hit, std::string_view tag);

} // namespace PointerRay
