/*
 * Moves the camera according to what the pointer does each frame. Update takes a press first, then
 * frames without a drag, where a lift may choose a new target and a running ease continues, and
 * last the drag itself, which turns the camera about OrbitCentre. The swipe and the lift start an
 * ease through the same two fields, easeFrom and easeElapsed, and OrbitCentre blends from them to
 * the target's centre, so both glide alike.
 */
#include "game/camera/CameraMovement.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/bombs/PlantingTally.h"
#include "game/pointer/PointerRay.h"

#include <glm/geometric.hpp>

#include <string>

void CameraMovement::Reflect(engine::FieldVisitor& v) {
    v.Field("cam", cam);
    v.Field("target", target);
    v.Field("distanceToTarget", distanceToTarget);
    v.Field("maxRotationInOneSwipe", maxRotationInOneSwipe);
    v.Field("retargetOnLift", retargetOnLift);
    v.Field("retargetSeconds", retargetSeconds);
    // Clamped only on reading, so a scene value of 400 becomes 360 while writing leaves the field
    // alone.
    if (v.IsReading()) maxRotationInOneSwipe = engine::Mathf::Clamp(maxRotationInOneSwipe, 0, 360);
}

void CameraMovement::Start() {
    target = engine::GameObject::FindWithTag("OrbitObj");
    if (!cam) engine::Log::Warning("CameraMovement has no camera to move (set \"cam\")", this);
}

void CameraMovement::Update() {
    if (!cam) return;
    if (easeElapsed >= 0.0f) easeElapsed += engine::Time::deltaTime;
    const engine::Vector3 pointer = engine::Input::mousePosition();
    if (engine::Input::GetMouseButtonDown(0)) {
        // The first frame of a touch only picks the target and the swipe's start.
        previousPosition = cam->ScreenToViewportPoint(pointer);
        if (retargetOnLift) {
            RememberPressedPiece();
            swiping = false;
        } else {
            engine::RaycastHit hit;
            if (PointerRay::Cast(hit) && PointerRay::HitTagged(hit, "OrbitObj"))
                target = hit.collider->gameObject();
        }
        return;
    }
    engine::Transform& t = cam->transform();
    if (!engine::Input::GetMouseButton(0) || !target) {
        // Comes before the ease step below, so a target chosen by this lift is already eased in
        // the same frame, starting at elapsed time 0.
        if (retargetOnLift && engine::Input::GetMouseButtonUp(0)) RetargetOnLift();
        // Only the position changes; the rotation stays, so the view slides across to the new
        // centre without turning.
        if (easeElapsed >= 0.0f && target) t.SetPosition(OrbitCentre() - t.forward() * distanceToTarget);
        // Cleared after the move, so the last step still runs with the blend at 1 and ends exactly
        // on the target's centre.
        if (easeElapsed >= retargetSeconds) easeElapsed = -1.0f;
        return;
    }

    const engine::Vector3 v = cam->ScreenToViewportPoint(pointer);
    if (retargetOnLift && !swiping) {
        // A finger held still is charging a bomb: the view waits for the finger to move. When it
        // does, the orbit eases from where the view looks over to the target's centre.
        if (glm::distance(glm::vec2(v), glm::vec2(previousPosition)) < StillRadius) return;
        swiping = true;
        const engine::Vector3 lookedAt = t.position() + t.forward() * distanceToTarget;
        // An ease already under way is left running, and a view that already looks at the centre
        // needs none.
        if (easeElapsed < 0.0f && glm::distance(lookedAt, TargetCentre()) > 1e-3f)
            easeFrom = lookedAt, easeElapsed = 0.0f;
    }
    // The order matters: the camera goes to the centre, turns there, then backs off along its own
    // axis, which keeps the centre in the middle of the view. With 180 degrees per swipe, a drag
    // over half the width turns it 90.
    t.SetPosition(OrbitCentre());
    t.Rotate(engine::Vec3::right, (previousPosition.y - v.y) * maxRotationInOneSwipe, engine::Space::Self);
    // Turning about the world's vertical, not the camera's own, keeps sideways swipes from rolling
    // the horizon.
    t.Rotate(engine::Vec3::up, -(previousPosition.x - v.x) * maxRotationInOneSwipe, engine::Space::World);
    t.Translate({0.0f, 0.0f, -distanceToTarget}, engine::Space::Self);
    previousPosition = v;
    if (easeElapsed >= retargetSeconds) easeElapsed = -1.0f;
}

void CameraMovement::RememberPressedPiece() {
    engine::RaycastHit hit;
    pressedPiece = nullptr;
    if (PointerRay::Cast(hit) && PointerRay::HitTagged(hit, "OrbitObj"))
        pressedPiece = &hit.collider->gameObject();
    // Compared again on lift: a different count means that a bomb went in during this press.
    plantedAtPress = PlantingTally::planted;
}

void CameraMovement::RetargetOnLift() {
    engine::GameObject* piece = pressedPiece.Get();
    pressedPiece = nullptr;
    // A press that planted a bomb was meant for the bomb, not for the view.
    if (!piece || piece == target.Get() || PlantingTally::planted != plantedAtPress) return;
    // The ease starts from where the view looks now, so the first frame does not jump.
    const engine::Transform& t = cam->transform();
    easeFrom = t.position() + t.forward() * distanceToTarget;
    easeElapsed = 0.0f;
    target = piece;
}

engine::Vector3 CameraMovement::OrbitCentre() const {
    if (easeElapsed < 0.0f || retargetSeconds <= 0.0f) return TargetCentre();
    const float s = engine::Mathf::Clamp(easeElapsed / retargetSeconds, 0.0f, 1.0f);
    // Smoothstep: slow at both ends, so a quarter of the time covers about 0.16 of the way and
    // half the time covers half.
    const float eased = s * s * (3.0f - 2.0f * s);
    return easeFrom + (TargetCentre() - easeFrom) * eased;
}

engine::Vector3 CameraMovement::CentreOf(const engine::GameObject& piece) {
    if (const auto* renderer = piece.GetComponent<engine::MeshRenderer>()) return renderer->bounds().center;
    return piece.transform().position();
}

engine::Vector3 CameraMovement::TargetCentre() const {
    return CentreOf(*target);
}
