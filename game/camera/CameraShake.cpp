/*
 * Shakes the camera after explosions. Blast passes an explosion to each enabled shaker, AddBlast
 * turns its distance into trauma from 0 to 1, and LateUpdate turns trauma into a position offset
 * that fades out. Each frame removes the previous offset before adding a new one, so the shake
 * does not drift the camera.
 */
#include "game/camera/CameraShake.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

void CameraShake::Reflect(engine::FieldVisitor& v) {
    v.Field("maxOffset", maxOffset);
    v.Field("decay", decay);
    v.Field("frequency", frequency);
    v.Field("fullWithin", fullWithin);
    v.Field("noneBeyond", noneBeyond);
}

void CameraShake::Blast(engine::Vector3 position, float radius) {
    if (radius <= 0.0f) return;
    for (engine::Component* c : engine::World::Current().EnabledComponents())
        if (auto* shake = dynamic_cast<CameraShake*>(c); shake && shake->isActiveAndEnabled())
            shake->AddBlast(glm::distance(shake->transform().position(), position), radius);
}

void CameraShake::AddBlast(float distance, float radius) {
    const float inRadii = distance / radius;
    // Strength falls linearly between the two limits, counted in blast radii: with limits 2 and 6,
    // a blast 4 radii away adds 0.5. The minimum span avoids a division by zero when the limits
    // are equal.
    const float span = std::max(noneBeyond - fullWithin, 1e-3f);
    const float added = std::clamp((noneBeyond - inRadii) / span, 0.0f, 1.0f);
    if (added <= 0.0f) return;
    trauma = std::min(1.0f, trauma + added);
    scale = distance;
}

void CameraShake::LateUpdate() {
    engine::Transform& t = transform();
    // Take back the last offset, unless the camera was placed anew since.
    if (applied != engine::Vector3(0.0f) && t.position() == shakenAt) t.SetPosition(t.position() - applied);
    applied = engine::Vector3(0.0f);
    if (trauma <= 0.0f) return;
    clock += engine::Time::deltaTime;
    // Squaring makes the shake die away softly: trauma 0.5 gives a quarter of the full offset.
    const float amount = trauma * trauma * maxOffset * scale;
    // Two unrelated sine mixes stand in for noise: smooth, never repeating quickly.
    const float phase = 2.0f * engine::Mathf::PI * frequency * clock;
    // The weights add up to 1, so each axis stays within -1 and 1.
    const float x = 0.6f * std::sin(phase) + 0.4f * std::sin(2.3f * phase + 1.1f);
    const float y = 0.6f * std::sin(1.3f * phase + 2.0f) + 0.4f * std::sin(2.9f * phase + 0.4f);
    applied = (t.right() * x + t.up() * y) * amount;
    t.SetPosition(t.position() + applied);
    shakenAt = t.position();
    trauma = std::max(0.0f, trauma - decay * engine::Time::deltaTime);
}
