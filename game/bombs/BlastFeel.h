#pragma once
// What a blast of the timed bomb it sits beside does to the player's view: when the armed bomb
// goes off (its object is disabled by the explosion), the particle manager plays `effect` (flash,
// fireball, rising smoke, dust) scaled by the bomb's radius over `referenceRadius`, so a big
// level's blast is as big as its bite, and the cameras shake by the blast's radius and distance
// (CameraShake). The bomb's own explosion is untouched.
//
//   on the bomb object: {"type": "BlastFeel", "effect": "Blast", "referenceRadius": 8}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

#include <string>

class BlastFeel : public engine::Component {
public:
    /// Multiplies the blast's radius for the shake (1: as the bomb's radius).
    float shakeScale = 1.0f;
    /// The particle manager's effect played at the blast (empty: none), and the bomb radius at
    /// which it plays at its own size.
    std::string effect;
    float referenceRadius = 8.0f;

    void OnEnable() override { armed = true; }
    void OnDisable() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("shakeScale", shakeScale);
        v.Field("effect", effect);
        v.Field("referenceRadius", referenceRadius);
    }

private:
    bool armed = false;
};
