#pragma once
// Lets the finger drag an object in the plane facing the camera, at the depth and finger offset it
// had when touched, with its height held between 5.5 and 100.5. Touching any "Draggable" stops the
// camera orbit (until a later touch lands on the structure), so the drag and the orbit never fight.
// The object needs a collider (the pointer events find it) and the tag "Draggable".
//
//   auto& drag = piece.AddComponent<DragAndDrop>();
//   drag.dragEndedCallBack = [](DragAndDrop& d) { engine::Log::Info("dropped", &d); };
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "game/camera/DragEndedDelegate.h"

class CameraMovement;

class DragAndDrop : public engine::Component {
public:
    /// Lowest and highest height a dragged object may take.
    static constexpr float MinHeight = 5.5f;
    static constexpr float MaxHeight = 100.5f;

    /// Called with this object when a drag ends; set by a snap controller, none otherwise.
    DragEndedDelegate dragEndedCallBack;

    void Start() override;
    void Update() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;

    void Reflect(engine::FieldVisitor&) {}

private:
    /// Offset between the finger and the object's screen position at the touch; z is the object's
    /// depth in front of the camera, negated, so that subtracting it puts the depth back.
    engine::Vector3 mousePosition{0.0f};
    /// The orbit to stop while something is dragged.
    engine::Ref<CameraMovement> cameraMovement;
};
