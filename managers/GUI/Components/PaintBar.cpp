/*
 * Moves a private shown value towards the public one in Update and copies it to the slider, so
 * callers only set the target.
 */
#include "managers/GUI/Components/PaintBar.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace Brindle::Managers::GUI::Components {

void PaintBar::SetColor(engine::Color color) {
    if (fillImage)
        fillImage->color = color;
    else if (slider)
        slider->fillColor = color;
}

void PaintBar::Start() {
    // Starts at the configured value, so the bar does not ease up from empty.
    m_InternalValue = value;
}

void PaintBar::Update() {
    const float target = std::clamp(value, 0.0f, 1.0f);
    const float step = engine::Time::deltaTime;
    // Snapping within one step prevents overshoot and jitter around the target. From 0.25 to 0.75
    // takes half a second.
    if (std::fabs(target - m_InternalValue) <= step)
        m_InternalValue = target;
    else
        m_InternalValue += target > m_InternalValue ? step : -step;
    if (slider) slider->value = m_InternalValue;
}

} // namespace Brindle::Managers::GUI::Components
