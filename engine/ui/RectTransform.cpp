/*
 * Works out a UI rectangle in pixels on demand: ScreenRect asks ParentRect for the enclosing
 * rectangle, which calls ScreenRect on the nearest ancestor, so the recursion climbs to a canvas
 * or the whole screen. Nothing is cached, so a changed anchor shows in the next call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {

Canvas* RectTransform::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

Rect RectTransform::ParentRect(float& scale) const {
    // The nearest RectTransform above (not on this object), else the canvas covering the screen.
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        // Tested before the RectTransform, so an ancestor holding both counts as a canvas.
        if (auto* c = t->gameObject().GetComponent<Canvas>()) {
            scale = c->scaleFactor();
            return c->pixelRect();
        }
        if (auto* rt = t->gameObject().GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            Canvas* cv = rt->canvas();
            scale = cv ? cv->scaleFactor() : 1.0f;
            return r;
        }
    }
    if (auto* c = GetComponent<Canvas>()) {
        scale = c->scaleFactor();
        return c->pixelRect();
    }
    scale = 1.0f;
    return ScreenPixelRect();
}

Rect RectTransform::ScreenRect() const {
    // A canvas's own rectangle is the screen.
    if (auto* c = GetComponent<Canvas>()) return c->pixelRect();
    float scale = 1.0f;
    Rect parent = ParentRect(scale);
    Vector2 anchorLo = parent.min() + parent.size() * anchorMin;
    Vector2 anchorHi = parent.min() + parent.size() * anchorMax;
    // Along x, a parent from 0 to 1000, anchors 0.25 and 0.75, pivot 0.5, sizeDelta 20 and scale 2
    // give a width of 500 + 40 = 540, the pivot at 500 and the left edge at 230.
    Vector2 size = (anchorHi - anchorLo) + sizeDelta * scale;
    Vector2 pivotPoint = anchorLo + (anchorHi - anchorLo) * pivot + anchoredPosition * scale;
    Vector2 lo = pivotPoint - size * pivot;
    return {lo.x, lo.y, size.x, size.y};
}

Rect RectTransform::rect() const {
    float scale = 1.0f;
    Rect screen = ScreenRect();
    ParentRect(scale);
    Vector2 size = screen.size() / (scale > 0.0f ? scale : 1.0f);
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector3 RectTransform::position() const {
    Rect r = ScreenRect();
    return {r.x + r.width * pivot.x, r.y + r.height * pivot.y, 0.0f};
}

void RectTransform::SetPosition(Vector3 screen) {
    float scale = 1.0f;
    ParentRect(scale);
    Vector3 now = position();
    if (scale <= 0.0f) scale = 1.0f;
    // ScreenRect multiplies the offset by the scale, so pixels are divided by it here: 30 pixels
    // at scale 2 add 15 units.
    anchoredPosition += (Vector2(screen) - Vector2(now)) / scale;
}

void RectTransform::LateUpdate() {
    Vector3 p = position();
    if (transform().position() != p) transform().SetPosition(p);
}

} // namespace engine
