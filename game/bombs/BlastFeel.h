#pragma once
// What a blast of the timed bomb it sits beside does to the player's view: when the armed bomb
// goes off (its object is disabled by the explosion), the cameras shake by the blast's radius and
// distance (CameraShake). The bomb's own explosion is untouched.
//
//   on the bomb object: {"type": "BlastFeel"}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class BlastFeel : public engine::Component {
public:
    /// Multiplies the blast's radius for the shake (1: as the bomb's radius).
    float shakeScale = 1.0f;

    void OnEnable() override { armed = true; }
    void OnDisable() override;

    void Reflect(engine::FieldVisitor& v) { v.Field("shakeScale", shakeScale); }

private:
    bool armed = false;
};
