/*
 * Plays the music and then hands the cue list to a sequence that sleeps until each cue is due.
 * Each cue passes through Play, which asks InFrontOfCamera for its point at that moment, so
 * effects follow a camera that has moved since the start.
 */
#include "game/showcase/AudioShowcase.h"

#include "audio/ParticleManager.h"
#include "audio/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

#include <algorithm>

void AudioShowcase::Start() {
    if (!SoundManager::Instance || !ParticleManager::Instance)
        engine::Log::Warning("AudioShowcase needs a SoundManager and a ParticleManager in the scene", this);
    if (SoundManager::Instance && !music.empty())
        SoundManager::Instance->PlaySound(music, InFrontOfCamera(engine::Vector3(0.0f)));
    StartSequence(PlayCues());
}

engine::Sequence AudioShowcase::PlayCues() {
    // The sort works on a copy, so the reflected list keeps its order. Being stable, it plays cues
    // with equal times in the order they were listed.
    std::vector<Cue> row = cues;
    std::stable_sort(row.begin(), row.end(), [](const Cue& a, const Cue& b) { return a.time < b.time; });
    const double start = engine::Time::time;
    for (const Cue& cue : row) {
        // Measured from the start rather than from the previous cue, so that waits ending on frame
        // boundaries do not add up into a late last cue.
        const double remaining = cue.time - (engine::Time::time - start);
        // If the cue for second 1 played at 1.02, the cue for second 2 waits 0.98. A cue already
        // due plays without a wait.
        if (remaining > 0.0) co_await engine::WaitSeconds(static_cast<float>(remaining));
        Play(cue);
    }
}

void AudioShowcase::Play(const Cue& cue) {
    const engine::Vector3 point = InFrontOfCamera(cue.offset);
    if (!cue.sound.empty() && SoundManager::Instance) SoundManager::Instance->PlaySound(cue.sound, point);
    if (!cue.particle.empty() && ParticleManager::Instance)
        ParticleManager::Instance->PlayParticle(cue.particle, point);
}

engine::Vector3 AudioShowcase::InFrontOfCamera(engine::Vector3 offset) const {
    const engine::Camera* camera = engine::Camera::main();
    const engine::Transform& t = camera ? camera->transform() : transform();
    // With distance 6, an offset of (0, -0.5, -1) lands 5 units ahead and half a unit down.
    return t.position() + t.forward() * (distance + offset.z) + t.right() * offset.x + t.up() * offset.y;
}
