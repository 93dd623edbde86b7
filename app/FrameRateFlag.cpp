/*
 * Adds the overlay object at the first frame after a scene change, unless a search already finds
 * such a component.
 */
#include "app/FrameRateFlag.h"

#include "engine/core/GameObject.h"
#include "game/ui/MobileUtilsScript.h"

namespace demolition {

void FrameRateFlag::BeginFrame(engine::World& world) {
    if (!sceneChanged) return;
    sceneChanged = false;
    if (engine::FindObjectOfType<MobileUtilsScript>()) return;
    world.ActiveScene().CreateGameObject("FrameRate").AddComponent<MobileUtilsScript>();
}

} // namespace demolition
