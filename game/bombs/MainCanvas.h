#pragma once
// Shows how many bombs are left in a text label, every frame.
//
//   {"type": "MainCanvas", "objectPlacement": "BombPlacer", "bomCount": "Canvas/BombCount"}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

class ObjectPlacement;

class MainCanvas : public engine::Component {
public:
    /// Whose bombs are counted (the ObjectPlacement on that component's object is read).
    engine::Ref<ObjectPlacement> objectPlacement;
    /// The label that shows the count.
    engine::Ref<engine::Text> bomCount;

    void Update() override;

    void Reflect(engine::FieldVisitor& v);
};
