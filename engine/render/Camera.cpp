#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderService.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
int fallbackWidth = 540;
int fallbackHeight = 960;
} // namespace

void Camera::SetFallbackPixelSize(int width, int height) {
    fallbackWidth = width;
    fallbackHeight = height;
}

Vector2 Camera::FallbackPixelSize() {
    return {static_cast<float>(fallbackWidth), static_cast<float>(fallbackHeight)};
}

Camera* Camera::main() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    for (Component* c : world->EnabledComponents()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* cam = c->As<Camera>(); cam && cam->gameObject().CompareTag("MainCamera"))
            return cam;
    }
    return nullptr;
}

int Camera::pixelWidth() const {
    if (auto* r = RenderService::Current()) return r->width();
    return fallbackWidth;
}

int Camera::pixelHeight() const {
    if (auto* r = RenderService::Current()) return r->height();
    return fallbackHeight;
}

float Camera::aspect() const {
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    Vector3 p = t.position();
    // lookAt puts the screen's right on cross(forward, up), the object's -X; mirroring x keeps the
    // camera's own right() on the screen's right, so a scene reads as the game's code expects
    // (+X of a camera looking along +Z is to the right). The mirror flips triangle winding, which
    // the renderer accounts for in its camera passes.
    return glm::scale(Matrix4x4(1.0f), Vector3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(p, p + t.forward(), t.up());
}

Matrix4x4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    return {screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()),
            screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    return {viewport.x * static_cast<float>(pixelWidth()), viewport.y * static_cast<float>(pixelHeight()),
            viewport.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    Vector4 clip = projectionMatrix() * view;
    float depth = -view.z;
    if (std::fabs(clip.w) < 1e-12f) return {0.5f, 0.5f, depth};
    Vector3 ndc = Vector3(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, depth};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // The point at view-space depth z: scale the frustum's cross-section at that depth.
    float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    float x = (viewport.x * 2.0f - 1.0f) * tanHalf * aspect() * viewport.z;
    float y = (viewport.y * 2.0f - 1.0f) * tanHalf * viewport.z;
    const Transform& t = transform();
    // The view is mirrored so that the camera's right() is the screen's right (see worldToCameraMatrix).
    Vector3 screenRight = t.right();
    return t.position() + screenRight * x + t.up() * y + t.forward() * viewport.z;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

} // namespace engine
