#include "engine/ui/Canvas.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderService.h"

#include <algorithm>
#include <cmath>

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

namespace {
/// Pixels per scene unit at the canvas object's depth in front of the main camera, with the
/// object's screen point; 0 when there is no camera or the object is behind it.
float PixelsPerWorldUnit(const Transform& t, Vector3& screenPoint) {
    const Camera* camera = Camera::main();
    if (!camera) return 0.0f;
    screenPoint = camera->WorldToScreenPoint(t.position());
    if (screenPoint.z <= camera->nearClipPlane) return 0.0f;
    const float halfHeight = screenPoint.z * std::tan(camera->fieldOfView * Mathf::Deg2Rad * 0.5f);
    return static_cast<float>(camera->pixelHeight()) / (2.0f * halfHeight);
}
} // namespace

Rect Canvas::pixelRect() const {
    if (renderMode == CanvasRenderMode::ScreenSpaceOverlay) return ScreenPixelRect();
    Vector3 centre{0.0f};
    const float scale = WorldSpaceScale(centre);
    if (scale <= 0.0f) return {centre.x, centre.y, 0.0f, 0.0f};
    const Vector2 size = referenceResolution * scale;
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

float Canvas::WorldSpaceScale(Vector3& screenPoint) const {
    return PixelsPerWorldUnit(transform(), screenPoint) * worldUnitsPerCanvasUnit * transform().lossyScale().x;
}

float Canvas::scaleFactor() const {
    if (renderMode == CanvasRenderMode::WorldSpace) {
        Vector3 centre{0.0f};
        return WorldSpaceScale(centre);
    }
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    Vector2 s = ScreenSize();
    if (matchShortSide) return std::min(s.x, s.y) / std::min(referenceResolution.x, referenceResolution.y);
    return std::min(s.x / referenceResolution.x, s.y / referenceResolution.y);
}

} // namespace engine
