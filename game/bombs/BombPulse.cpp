/*
 * Drives scale and lamp from one shared phase in 0..1, which Update advances at a rate that grows
 * with the time since enabling.
 */
#include "game/bombs/BombPulse.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <cmath>

void BombPulse::Reflect(engine::FieldVisitor& v) {
    v.Field("body", body);
    v.Field("lamp", lamp);
    v.Field("pulseAmount", pulseAmount);
    v.Field("startRate", startRate);
    v.Field("endRate", endRate);
    v.Field("rampSeconds", rampSeconds);
}

void BombPulse::Start() {
    // Taken only once, since a later reading could catch the body in mid-pulse.
    if (body && !scaleTaken) {
        bodyScale = body->transform().localScale();
        scaleTaken = true;
    }
}

void BombPulse::OnEnable() {
    armedFor = 0.0f;
    phase = 0.0f;
}

void BombPulse::Update() {
    const float dt = engine::Time::deltaTime;
    armedFor += dt;
    const float ramp = rampSeconds > 0.0f ? armedFor / rampSeconds : 1.0f;
    // Summing steps keeps the pulse continuous while the rate changes; 0.95 + 6 * 0.02 wraps to
    // 0.07.
    phase = std::fmod(phase + engine::Mathf::Lerp(startRate, endRate, ramp) * dt, 1.0f);
    if (body && scaleTaken)
        body->transform().SetLocalScale(bodyScale * (1.0f + pulseAmount * std::sin(phase * 2.0f * engine::Mathf::PI)));
    if (lamp) lamp->SetActive(phase < 0.5f);
}
