#pragma once
// An on-screen joystick: a base and a knob, shown for the frames in which game code calls
// Visualize and hidden within two frames after the calls stop.
//
//   void Update() override {
//       if (dragging) joystick->Visualize(dragStart, stick, 80.0f);   // pixels; stick length up to 1
//   }
// Keep this component on an object of its own, beside the base and the knob: it hides them, and
// must keep running while they are hidden.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace Brindle::Managers::GUI::Components {

class JoystickDisplay : public engine::Component {
public:
    /// Shows the joystick for this frame: its base centred on `startPosition` (screen pixels) with
    /// radius `joystickThrow` (pixels), the knob moved by `input` (length up to 1) times that radius.
    void Visualize(engine::Vector2 startPosition, engine::Vector2 input, float joystickThrow);

    void Update() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("joystickBackground", joystickBackground);
        v.Field("joystickHandle", joystickHandle);
    }

private:
    void SetShown(bool shown);

    /// The joystick's base.
    engine::Ref<engine::RectTransform> joystickBackground;
    /// The joystick's knob.
    engine::Ref<engine::RectTransform> joystickHandle;
    /// Hide both at the next frame unless Visualize is called before it.
    bool m_ShouldDisable = false;
};

} // namespace Brindle::Managers::GUI::Components
