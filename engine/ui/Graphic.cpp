#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Rect Graphic::ScreenRect() const {
    if (auto* rt = GetComponent<RectTransform>()) return rt->ScreenRect();
    return ScreenPixelRect();
}

float Graphic::CanvasScale() const {
    auto* c = gameObject().GetComponentInParent<Canvas>();
    return c ? c->scaleFactor() : 1.0f;
}

} // namespace engine
