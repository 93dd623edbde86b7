#include "game/bombs/ObjectPlacement.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "game/pointer/PointerRay.h"
#include "game/ui/UIFill.h"

void ObjectPlacement::Reflect(engine::FieldVisitor& v) {
    v.Field("objectToPlace", objectToPlace);
    v.Field("bombCount", bombCount);
    v.Field("loseSequenceFlag", loseSequenceFlag);
}

void ObjectPlacement::Update() {
    if (UIFill* ring = UIFill::Instance.Get()) {
        // A finger held anywhere charges; only the planting looks at what is under it.
        if (engine::Input::GetMouseButton(0) && bombCount >= 1) ring->Add(2);
        if (engine::Input::GetMouseButtonUp(0)) ring->Deduct(ring->currentValue);
        if (ring->currentValue >= ring->maxValue && bombCount >= 1 && objectToPlace && !objectToPlace->activeSelf()) {
            PlantTheBomb();
            // The ring starts again whether or not a bomb went in; its picture follows at the next
            // Add or Deduct.
            ring->currentValue = 0;
        }
    }
    if (bombCount <= 0) loseSequenceFlag = true;
}

void ObjectPlacement::PlantTheBomb() {
    engine::RaycastHit hit;
    if (!objectToPlace || !PointerRay::Cast(hit) || !PointerRay::HitTagged(hit, "OrbitObj")) return;
    engine::Transform& bomb = objectToPlace->transform();
    bomb.SetPosition(hit.point + hit.normal * 0.5f);
    bomb.SetRotation(engine::Quat::FromToRotation(engine::Vec3::up, hit.normal));
    objectToPlace->SetActive(true);
    --bombCount;
}
