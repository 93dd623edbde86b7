/*
 * Gives UI elements their screen rectangle and pixel scale from the RectTransform and parent
 * Canvas, falling back to the whole screen and a scale of 1.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Rect Graphic::ScreenRect() const {
    if (auto* rt = GetComponent<RectTransform>()) return rt->ScreenRect();
    return ScreenPixelRect();
}

const Canvas* Graphic::ParentCanvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

float Graphic::ScaleOf(const Canvas* canvas) {
    return canvas ? canvas->scaleFactor() : 1.0f;
}

} // namespace engine
