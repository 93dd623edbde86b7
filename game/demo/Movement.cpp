/*
 * Each physics step flattens the look direction onto the ground, applies the limited walk input
 * along it and overwrites the body's horizontal velocity, leaving the vertical part to physics.
 * RelativeVelocity projects the body's velocity back onto the same axes, which is what the held
 * weapon sways by. Without a body nothing moves and both readings are zero.
 */
#include "game/demo/Movement.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

#include <glm/geometric.hpp>

namespace Trelvik {

void Movement::Reflect(engine::FieldVisitor& v) {
    v.Field("walkSpeed", walkSpeed);
    v.Field("walkInput", walkInput);
    v.Field("head", head);
}

void Movement::Awake() {
    if (!Instance) Instance = this;
    body = GetComponent<engine::Rigidbody>();
}

void Movement::GroundAxes(engine::Vector3& forward, engine::Vector3& right) const {
    const engine::Transform& look = head ? head->transform() : transform();
    // Normalizing after y is dropped keeps the walking speed independent of pitch: a forward of
    // (0, -0.8, 0.6) becomes (0, 0, 1), not a slower 0.6.
    forward = engine::Vec3::Normalized({look.forward().x, 0.0f, look.forward().z});
    right = engine::Vec3::Normalized({look.right().x, 0.0f, look.right().z});
}

void Movement::FixedUpdate() {
    if (!body) return;
    engine::Vector3 forward, right;
    GroundAxes(forward, right);
    const engine::Vector2 input = Walk();
    const engine::Vector3 walk = (right * input.x + forward * input.y) * walkSpeed;
    body->SetVelocity({walk.x, body->velocity().y, walk.z});
}

engine::Vector2 Movement::Walk() const {
    using engine::Input;
    const engine::Vector2 keys{static_cast<float>(Input::GetKey('d')) - static_cast<float>(Input::GetKey('a')),
                               static_cast<float>(Input::GetKey('w')) - static_cast<float>(Input::GetKey('s'))};
    const engine::Vector2 walk = walkInput + keys;
    // W and D together give (1, 1), cut to about (0.71, 0.71) so diagonals are no faster; shorter
    // inputs such as (0, 0.5) keep their length for slow walking.
    return glm::length(walk) > 1.0f ? glm::normalize(walk) : walk;
}

engine::Vector3 Movement::RelativeVelocity() const {
    if (!body) return engine::Vector3(0.0f);
    engine::Vector3 forward, right;
    GroundAxes(forward, right);
    const engine::Vector3 v = body->velocity();
    return {glm::dot(v, right), 0.0f, glm::dot(v, forward)};
}

float Movement::FallSpeed() const {
    return body ? body->velocity().y : 0.0f;
}

} // namespace Trelvik
