#pragma once
// The rectangle of a UI element, beside its Transform: anchors in the parent's rectangle (0..1),
// a pivot in its own (0..1), the pivot's offset from the anchors and the size beyond the anchors'
// span, all in canvas units. The parent is the nearest RectTransform above, or the Canvas.
//
//   auto& rt = object.AddComponent<engine::RectTransform>();
//   rt.anchorMin = rt.anchorMax = {0.5f, 1.0f};   // hang from the top centre
//   rt.pivot = {0.5f, 1.0f};
//   rt.anchoredPosition = {0, -20};
//   rt.sizeDelta = {300, 60};
//   engine::Rect onScreen = rt.ScreenRect();         // pixels, origin bottom left
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};     ///< lower-left anchor in the parent rectangle
    Vector2 anchorMax{0.5f, 0.5f};     ///< upper-right anchor in the parent rectangle
    Vector2 pivot{0.5f, 0.5f};         ///< the point of this rectangle that is placed
    Vector2 anchoredPosition{0.0f};    ///< pivot offset from the anchor point, canvas units
    Vector2 sizeDelta{100.0f, 100.0f}; ///< size added to the anchors' span, canvas units

    /// The rectangle on the screen in pixels (origin bottom left).
    Rect ScreenRect() const;
    /// The rectangle in canvas units relative to the pivot (like a local rect).
    Rect rect() const;
    /// The pivot's screen position in pixels (z = 0).
    Vector3 position() const;
    /// Moves the element so that its pivot lands on `screen` (pixels).
    void SetPosition(Vector3 screen);
    /// The canvas this element belongs to, or null when it is not under one.
    Canvas* canvas() const;

    /// Writes the pivot's screen position into the Transform, so that code reading a UI element's
    /// transform position gets its screen point.
    void LateUpdate() override;

private:
    Rect ParentRect(float& scale) const;
};

} // namespace engine
