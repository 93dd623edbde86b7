#pragma once
// Makes an armed bomb look alive: its body swells and shrinks and its lamp blinks, both faster and
// faster the longer it has been armed, so the player reads the fuse without reading the label.
// Every enabling starts the ramp again.
//
//   {"type": "BombPulse", "body": "Bomb/Body", "lamp": "Bomb/Fuse/Lamp", "rampSeconds": 3}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class BombPulse : public engine::Component {
public:
    engine::Ref<engine::GameObject> body; ///< scaled in and out
    engine::Ref<engine::GameObject> lamp; ///< shown and hidden
    float pulseAmount = 0.08f;  ///< how much the body swells, as a fraction of its size
    float startRate = 1.5f;     ///< pulses per second when armed
    float endRate = 6.0f;       ///< pulses per second after `rampSeconds`
    float rampSeconds = 3.0f;   ///< time to go from startRate to endRate

    void Start() override;
    void OnEnable() override;
    void Update() override;

    void Reflect(engine::FieldVisitor& v);

private:
    engine::Vector3 bodyScale{1.0f};
    bool scaleTaken = false;
    float armedFor = 0.0f;
    float phase = 0.0f;
};
