/*
 * While the pointer is held, each frame turns the change in its viewport position into two
 * rotations. They are made with the camera moved onto the target's centre, after which it backs
 * away along its own view axis. The frame of the press only records a start position and perhaps a
 * new target, so a touch never makes the view jump.
 */
#include "game/camera/CameraMovement.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/pointer/PointerRay.h"

#include <string>

void CameraMovement::Reflect(engine::FieldVisitor& v) {
    v.Field("cam", cam);
    v.Field("target", target);
    v.Field("distanceToTarget", distanceToTarget);
    v.Field("maxRotationInOneSwipe", maxRotationInOneSwipe);
    // Only values being read in are limited; one assigned from code is used as it stands.
    if (v.IsReading()) maxRotationInOneSwipe = engine::Mathf::Clamp(maxRotationInOneSwipe, 0, 360);
}

void CameraMovement::Start() {
    target = engine::GameObject::FindWithTag("OrbitObj");
    if (!cam) engine::Log::Warning("CameraMovement has no camera to move (set \"cam\")", this);
}

void CameraMovement::Update() {
    if (!cam) return;
    const engine::Vector3 pointer = engine::Input::mousePosition();
    if (engine::Input::GetMouseButtonDown(0)) {
        // The first frame of a touch only picks the target and the swipe's start.
        previousPosition = cam->ScreenToViewportPoint(pointer);
        engine::RaycastHit hit;
        if (PointerRay::Cast(hit) && PointerRay::HitTagged(hit, "OrbitObj")) target = hit.collider->gameObject();
        return;
    }
    if (!engine::Input::GetMouseButton(0) || !target) return;

    const engine::Vector3 v = cam->ScreenToViewportPoint(pointer);
    engine::Transform& t = cam->transform();
    t.SetPosition(TargetCentre());
    t.Rotate(engine::Vec3::right, (previousPosition.y - v.y) * maxRotationInOneSwipe, engine::Space::Self);
    // Turning about the world's vertical keeps the horizon level however far the camera is
    // pitched. At 180 degrees per swipe, moving from x 0.25 to 0.5 gives -(0.25 - 0.5) * 180 = 45
    // degrees.
    t.Rotate(engine::Vec3::up, -(previousPosition.x - v.x) * maxRotationInOneSwipe, engine::Space::World);
    t.Translate({0.0f, 0.0f, -distanceToTarget}, engine::Space::Self);
    previousPosition = v;
}

engine::Vector3 CameraMovement::TargetCentre() const {
    if (const auto* renderer = target->GetComponent<engine::MeshRenderer>()) return renderer->bounds().center;
    return target->transform().position();
}
