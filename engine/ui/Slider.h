#pragma once
// A bar showing a value between a minimum and a maximum, filled from the left.
//
//   auto& bar = object.AddComponent<engine::Slider>();
//   bar.minValue = 0; bar.maxValue = 100;
//   bar.value = 42;                      // drawn 42 % full
#include "engine/ui/Graphic.h"

namespace engine {

class Slider : public Graphic {
public:
    float minValue = 0.0f;                            ///< value of an empty bar
    float maxValue = 1.0f;                            ///< value of a full bar
    float value = 0.0f;                               ///< shown value (drawn clamped to the range)
    Color backgroundColor{0.15f, 0.15f, 0.15f, 0.8f}; ///< the empty part
    Color fillColor{0.3f, 0.85f, 0.35f, 1.0f};        ///< the filled part (multiplied by `color`)

    /// The value as 0..1 of the range, clamped (0 for an empty range).
    float normalizedValue() const;
    /// Sets the value clamped to the range.
    void SetValue(float v);

    void Draw(OverlayBatch& batch, const Rect& screenRect) override;
};

} // namespace engine
