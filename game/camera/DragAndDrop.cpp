/*
 * A press stores the finger's offset from the object in screen space, and each drag event
 * subtracts it from the pointer before converting back to world space. The press also clears the
 * camera's target through Update, and drags move nothing while that target is set.
 */
#include "game/camera/DragAndDrop.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraMovement.h"
#include "game/pointer/PointerRay.h"

void DragAndDrop::Start() {
    cameraMovement = engine::FindObjectOfType<CameraMovement>();
}

void DragAndDrop::Update() {
    if (!engine::Input::GetMouseButtonDown(0) || !cameraMovement) return;
    engine::RaycastHit hit;
    if (PointerRay::Cast(hit) && PointerRay::HitTagged(hit, "Draggable")) cameraMovement->target = nullptr;
}

void DragAndDrop::OnPointerDown(const engine::PointerEventData&) {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    // With a pointer z of 0 and an object 10 units deep, the stored z is -10; subtracting it in
    // the drag gives 0 - (-10) = 10, the old depth.
    mousePosition = engine::Input::mousePosition() - camera->WorldToScreenPoint(transform().position());
}

void DragAndDrop::OnPointerDrag(const engine::PointerEventData&) {
    // The orbit and the drag share the finger: the drag only moves once the orbit has let go.
    if (cameraMovement && cameraMovement->target) return;
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const engine::Vector3 p = camera->ScreenToWorldPoint(engine::Input::mousePosition() - mousePosition);
    transform().SetPosition({p.x, engine::Mathf::Clamp(p.y, MinHeight, MaxHeight), p.z});
}

void DragAndDrop::OnPointerUp(const engine::PointerEventData&) {
    if (dragEndedCallBack) dragEndedCallBack(*this);
}
