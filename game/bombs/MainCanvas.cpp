#include "game/bombs/MainCanvas.h"

#include "game/bombs/ObjectPlacement.h"

#include <string>

void MainCanvas::Reflect(engine::FieldVisitor& v) {
    v.Field("objectPlacement", objectPlacement);
    v.Field("bomCount", bomCount);
}

void MainCanvas::Update() {
    if (!objectPlacement || !bomCount) return;
    // The count of the placement on that object, as the scene wires it.
    const auto* placement = objectPlacement->gameObject().GetComponent<ObjectPlacement>();
    if (placement) bomCount->SetText(std::to_string(placement->bombCount));
}
