/*
 * Turns a value into a share of its range and draws that share as a quad over a full-width
 * background.
 */
#include "engine/ui/Slider.h"

#include "engine/render/OverlayBatch.h"

#include <algorithm>

namespace engine {

float Slider::normalizedValue() const {
    float range = maxValue - minValue;
    // Negated so that a NaN range also counts as empty.
    if (!(std::fabs(range) > 0.0f)) return 0.0f;
    return std::clamp((value - minValue) / range, 0.0f, 1.0f);
}

void Slider::SetValue(float v) {
    // std::clamp needs ordered bounds, so a reversed range is sorted first.
    value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void Slider::Draw(OverlayBatch& batch, const Rect& r) {
    batch.AddQuad(r.min(), r.max(), {0, 0}, {1, 1}, backgroundColor * color, nullptr);
    float t = normalizedValue();
    if (t > 0.0f)
        batch.AddQuad(r.min(), {r.x + r.width * t, r.yMax()}, {0, 0}, {t, 1}, fillColor * color, nullptr);
}

} // namespace engine
