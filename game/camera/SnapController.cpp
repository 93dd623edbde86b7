/*
 * Start hooks OnDragEnded into the listed objects, so control arrives here when a DragAndDrop
 * reports the finger lifting. The handler scans the snap points once and moves the object only if
 * the nearest is in range.
 */
#include "game/camera/SnapController.h"

#include "engine/core/Transform.h"
#include "game/camera/DragAndDrop.h"

#include <glm/geometric.hpp>

void SnapController::Reflect(engine::FieldVisitor& v) {
    v.Field("snapPoints", snapPoints);
    v.Field("dragableObjects", dragableObjects);
    v.Field("snapRange", snapRange);
}

void SnapController::Start() {
    // The callback holds a reference, not the controller itself, so a drop after the controller is
    // gone does nothing instead of reaching a dead object.
    engine::Ref<SnapController> self(this);
    // Assigning replaces a callback the object already had, and objects added to the list later
    // get none.
    for (auto& dragable : dragableObjects)
        if (dragable)
            dragable->dragEndedCallBack = [self](DragAndDrop& dropped) {
                if (self) self->OnDragEnded(dropped);
            };
}

void SnapController::OnDragEnded(DragAndDrop& dragable) {
    const engine::Vector3 dropped = dragable.transform().localPosition();
    const engine::GameObject* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const auto& point : snapPoints) {
        if (!point) continue;
        const float distance = glm::distance(dropped, point->transform().localPosition());
        // The first valid point is taken at any distance. With distances 0.7, 0.5, 0.5 the second
        // point is kept, and a range of 0.5 still accepts it.
        if (!nearest || distance < nearestDistance) {
            nearest = point.Get();
            nearestDistance = distance;
        }
    }
    if (nearest && nearestDistance <= snapRange) dragable.transform().SetLocalPosition(nearest->transform().localPosition());
}
