#pragma once
// A perspective camera. It looks along its transform's forward (+Z of the object in world space),
// with the transform's up as up. Screen points are pixels with the origin at the bottom left; the
// z of a screen point is the depth in front of the camera along its forward; viewport points run
// 0..1 across the picture.
//
//   auto& camObject = engine::GameObject::Create("Main Camera");
//   camObject.tag = "MainCamera";
//   auto& cam = camObject.AddComponent<engine::Camera>();
//   engine::Ray ray = engine::Camera::main()->ScreenPointToRay(engine::Input::mousePosition());
//   engine::Vector3 p = cam.ScreenToWorldPoint({x, y, 15.0f});   // 15 units in front, under (x, y)
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Component {
public:
    static constexpr ComponentKind Kind = ComponentKind::Camera;
    Camera() : Component(Kind) {}

    float fieldOfView = 60.0f;                        ///< vertical field of view in degrees
    float nearClipPlane = 0.3f;                       ///< distance of the near plane
    float farClipPlane = 1000.0f;                     ///< distance of the far plane
    Color backgroundColor{0.53f, 0.72f, 0.90f, 1.0f}; ///< the sky: what shows where nothing is drawn

    /// The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();

    /// Size of the picture this camera draws into: the renderer's target, or the configured size
    /// (540 × 960 unless set) when no renderer draws.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    /// World to view space (the camera looks down −Z in view space).
    Matrix4x4 worldToCameraMatrix() const;
    /// View to clip space, OpenGL conventions.
    Matrix4x4 projectionMatrix() const;

    /// The ray from the camera through a screen point (z ignored), starting on the near plane.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;
    /// Screen pixels of a world point; z = its depth in front of the camera (negative behind).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    /// The world point at depth z in front of the camera under screen point (x, y).
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;

    /// Size used for cameras when no renderer is present (the null backend sets it from its options).
    static void SetFallbackPixelSize(int width, int height);
    static Vector2 FallbackPixelSize();
};

} // namespace engine
