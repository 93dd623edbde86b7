#pragma once
// A bar that eases towards its value at one full bar per second, so a jump from empty to full
// fills over one second.
//
//   paintBar->value = 0.75f;                  // the bar moves there over the next frames
//   paintBar->SetColor({1.0f, 0.4f, 0.1f, 1.0f});
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

namespace Brindle::Managers::GUI::Components {

class PaintBar : public engine::Component {
public:
    /// Shows the eased value (a 0 to 1 range).
    engine::Ref<engine::Slider> slider;
    /// The bar's fill, coloured by SetColor; without one, SetColor colours the slider's own fill.
    engine::Ref<engine::Image> fillImage;
    /// The value to show, 0 to 1.
    float value = 0.0f;

    /// Colour of the bar's fill.
    void SetColor(engine::Color color);
    /// The value shown now.
    float InternalValue() const { return m_InternalValue; }

    void Start() override;
    void Update() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("slider", slider);
        v.Field("fillImage", fillImage);
        v.Field("value", value);
    }

private:
    /// The value shown, moving towards `value`.
    float m_InternalValue = 0.0f;
};

} // namespace Brindle::Managers::GUI::Components
