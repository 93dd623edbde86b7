/*
 * Places and shows the base and knob on request, and hides them again once requests stop.
 * Visualize and Update communicate through one flag, so callers never have to hide the joystick
 * themselves.
 */
#include "managers/GUI/Components/JoystickDisplay.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace Brindle::Managers::GUI::Components {

namespace {
/// Sizes are given in pixels like the positions; a rectangle's size is kept in canvas units.
void SetPixelSize(engine::RectTransform& rect, float pixels) {
    const engine::Canvas* canvas = rect.canvas();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // On a canvas with scale factor 2, 160 pixels become 80 units. A missing canvas or a scale
    // that is not positive counts as 1, which avoids dividing by zero.
    rect.sizeDelta = engine::Vector2(pixels / (scale > 0.0f ? scale : 1.0f));
}
} // namespace

void JoystickDisplay::Visualize(engine::Vector2 startPosition, engine::Vector2 input, float joystickThrow) {
    if (joystickBackground) {
        SetPixelSize(*joystickBackground, 2.0f * joystickThrow);
        joystickBackground->SetPosition({startPosition.x, startPosition.y, 0.0f});
    }
    if (joystickHandle) {
        SetPixelSize(*joystickHandle, 0.75f * joystickThrow);
        // With a throw of 80 and an input of (0.5, 0), the knob sits 40 pixels right of the base's
        // centre.
        joystickHandle->SetPosition(
            {startPosition.x + input.x * joystickThrow, startPosition.y + input.y * joystickThrow, 0.0f});
    }
    SetShown(true);
    m_ShouldDisable = false;
}

// Visualize clears the flag and the next Update sets it. If no call clears it again, the Update
// after that hides both parts, so a call in every frame keeps them visible whichever of the two
// runs first.
void JoystickDisplay::Update() {
    if (m_ShouldDisable) {
        SetShown(false);
        m_ShouldDisable = false;
    } else {
        m_ShouldDisable = true;
    }
}

void JoystickDisplay::SetShown(bool shown) {
    if (joystickBackground) joystickBackground->gameObject().SetActive(shown);
    if (joystickHandle) joystickHandle->gameObject().SetActive(shown);
}

} // namespace Brindle::Managers::GUI::Components
