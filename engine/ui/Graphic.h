#pragma once
// Base of the UI elements that draw (Image, Slider, Text): a colour and a Draw into the overlay.
// A graphic draws only while it is enabled and its object is active in the hierarchy, so hiding a
// UI object is SetActive(false).
//
//   class Marker : public engine::Graphic {
//       void Draw(engine::OverlayBatch& batch, const engine::Rect& r) override { batch.AddQuad(...); }
//   };
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class OverlayBatch;
class RectTransform;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1}; ///< tint of the element

    /// The element's rectangle on the screen (pixels, origin bottom left); the whole screen when the
    /// object has no RectTransform.
    Rect ScreenRect() const;
    /// Pixels per canvas unit for this element.
    float CanvasScale() const { return ScaleOf(ParentCanvas()); }
    /// The canvas this element lies in, or null.
    const Canvas* ParentCanvas() const;
    /// Pixels per canvas unit of `canvas` (1 without one).
    static float ScaleOf(const Canvas* canvas);
    /// Adds the element's triangles; `screenRect` is ScreenRect().
    virtual void Draw(OverlayBatch& batch, const Rect& screenRect) = 0;
};

} // namespace engine
