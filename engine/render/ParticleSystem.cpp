/*
 * Simulates particles on the CPU: emission appends them to one vector, and each step ages, moves,
 * fades and finally erases them. Bursts and the steady rate both go through Emit, which applies
 * the particle cap and refreshes the scale that Spawn and Simulate read. Two flags carry the play
 * state: one says whether emission goes on, the other whether the system was stopped by hand, so
 * that a finished emission still counts as playing until its last particle is gone.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

void ParticleSystem::OnEnable() {
    // Each system of an effect wakes itself; the children are not played a second time from here.
    if (main.playOnAwake) PlaySelf();
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime);
}

// The list is rebuilt on each call because Stop and IsPlaying reach the children only through it.
void ParticleSystem::Play() {
    PlaySelf();
    subSystems.clear();
    for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>()) {
        if (child == this) continue;
        child->PlaySelf();
        subSystems.emplace_back(*child);
    }
}

void ParticleSystem::PlaySelf() {
    if (particles.capacity() < static_cast<std::size_t>(std::max(main.maxParticles, 0)))
        particles.reserve(static_cast<std::size_t>(std::max(main.maxParticles, 0)));
    playTime = 0.0f;
    rateCarry = 0.0f;
    emitting = true;
    stopped = false;
    Emit(emission.burstCount);
}

void ParticleSystem::Stop() {
    emitting = false;
    stopped = true;
    for (auto& child : subSystems)
        if (child) child->Stop();
}

void ParticleSystem::Clear() {
    particles.clear();
}

bool ParticleSystem::IsPlaying() const {
    if (SelfPlaying()) return true;
    for (const auto& child : subSystems)
        if (child && child->isActiveAndEnabled() && child->SelfPlaying()) return true;
    return false;
}

// Reads emitScale, so Emit must set it first.
ParticleSystem::Particle ParticleSystem::Spawn() {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Vector3 direction;
    Vector3 offset;
    if (shape.shape == ParticleShape::Sphere) {
        // Points outside the unit ball are redrawn to keep directions even; those near zero are
        // redrawn because they cannot be normalized.
        do direction = {unit(rng), unit(rng), unit(rng)};
        while (glm::dot(direction, direction) > 1.0f || glm::dot(direction, direction) < 1e-6f);
        direction = glm::normalize(direction);
        offset = direction * shape.radius * std::fabs(unit(rng));
    } else {
        // Uniform over the cone's cap around local +Y.
        float cosMax = std::cos(glm::radians(std::clamp(shape.angle, 0.0f, 90.0f)));
        float cosT = 1.0f - (unit(rng) * 0.5f + 0.5f) * (1.0f - cosMax);
        float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        float phi = (unit(rng) + 1.0f) * Mathf::PI;
        direction = {sinT * std::cos(phi), cosT, sinT * std::sin(phi)};
        // The square root spreads the starting points evenly over the disc instead of crowding its
        // centre.
        float r = shape.radius * std::sqrt(unit(rng) * 0.5f + 0.5f);
        offset = {r * std::cos(phi), 0.0f, r * std::sin(phi)};
    }
    const float speed = emitScale * main.startSpeed *
                        (1.0f - std::clamp(main.speedSpread, 0.0f, 1.0f) * (unit(rng) * 0.5f + 0.5f));
    Particle p{};
    if (main.worldSpace) {
        const Transform& t = transform();
        p.position = t.position() + t.rotation() * offset * emitScale;
        p.velocity = t.rotation() * direction * speed;
    } else {
        p.position = offset;
        p.velocity = direction * speed;
    }
    p.color = main.startColor;
    p.size = main.startSize * emitScale;
    p.lifetime = std::max(main.startLifetime, 1e-3f);
    return p;
}

void ParticleSystem::Emit(int count) {
    emitScale = main.scaleWithHierarchy ? std::abs(transform().lossyScale().x) : 1.0f;
    // With a cap of 1000 and 990 alive, a burst of 30 adds 10; a cap lowered below the live count
    // makes this negative and nothing is added.
    int room = std::max(main.maxParticles, 0) - static_cast<int>(particles.size());
    for (int i = 0; i < std::min(count, room); ++i) particles.push_back(Spawn());
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.0f) dt = 0.0f;
    Vector3 gravity{0.0f, -9.81f * main.gravityModifier * emitScale, 0.0f};
    for (Particle& p : particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        float life = std::clamp(1.0f - p.age / p.lifetime, 0.0f, 1.0f);
        p.color.a = main.startColor.a * std::min(1.0f, life * 3.0f); // fade over the last third
        p.size = main.startSize * emitScale * (1.0f + (main.endSizeScale - 1.0f) * (1.0f - life));
    }
    // Erasing before emission frees room under the cap for this step's new particles, which first
    // move in the next step.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting) return;
    playTime += dt;
    if (emission.rateOverTime > 0.0f) {
        // Only the part of the step inside the duration counts: 0.95 s into a 1 s duration, a 0.1
        // s step emits for 0.05 s. The fraction is carried over, so 0.5 particles a step gives one
        // every second step.
        rateCarry += emission.rateOverTime * std::min(dt, std::max(0.0f, main.duration - (playTime - dt)));
        int n = static_cast<int>(rateCarry);
        rateCarry -= static_cast<float>(n);
        Emit(n);
    }
    if (playTime >= main.duration) {
        if (main.loop) {
            playTime = 0.0f;
            Emit(emission.burstCount);
        } else {
            emitting = false;
        }
    }
}

} // namespace engine
