#include "engine/ui/Canvas.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderService.h"

#include <algorithm>

namespace engine {

namespace {
Vector2 ScreenSize() {
    if (auto* r = RenderService::Current())
        return {static_cast<float>(r->width()), static_cast<float>(r->height())};
    // The configured size when nothing renders.
    return Camera::FallbackPixelSize();
}
} // namespace

Rect ScreenPixelRect() {
    Vector2 s = ScreenSize();
    return {0.0f, 0.0f, s.x, s.y};
}

Rect Canvas::pixelRect() const {
    return ScreenPixelRect();
}

float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    Vector2 s = ScreenSize();
    return std::min(s.x / referenceResolution.x, s.y / referenceResolution.y);
}

} // namespace engine
