#pragma once
// A kill volume under the level: whatever falls into it is destroyed, quietly, except the player's
// character ("Character"), whose fall plays "RestartLevelSound" and replays the level.
//
//   {"type": "DestroyZone"}      (on an object with a large trigger collider below the ground)
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class DestroyZone : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;

    void Reflect(engine::FieldVisitor&) {}
};
