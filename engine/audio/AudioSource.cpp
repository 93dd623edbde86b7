/*
 * Keeps a clip's play state for game code and forwards registration, play and stop to the world's
 * AudioService if there is one. Play also notes the start time, so isPlaying can still tell when a
 * clip ends if no device can answer. The service calls EffectiveGain at each sync.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioService.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioService* AudioSource::Service() const {
    World* world = World::CurrentOrNull();
    return world ? world->GetService<AudioService>() : nullptr;
}

void AudioSource::Awake() {
    if (auto* service = Service()) service->AddSource(*this);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    if (auto* service = Service()) service->RemoveSource(*this);
}

void AudioSource::Play() {
    if (!clip) return;
    playing = true;
    startTime = Time::unscaledTime;
    if (auto* service = Service()) service->PlaySource(*this);
}

void AudioSource::Stop() {
    playing = false;
    if (auto* service = Service()) service->StopSource(*this);
}

bool AudioSource::isPlaying() const {
    // `playing` is not cleared when a clip runs out, so it cannot answer alone.
    if (!playing || !clip) return false;
    if (auto* service = Service()) {
        const int state = service->SourceState(*this);
        if (state >= 0) return state == 1;
    }
    // No device to ask: the clip ends when its length has gone by at this speed.
    if (loop) return true;
    // A 2 s clip at pitch −2 counts as finished after 1 s.
    const double speed = std::fabs(pitch);
    return (Time::unscaledTime - startTime) * speed < clip->length();
}

float AudioSource::DistanceGain(float distance) const {
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return 1.0f;
    const float near = std::max(minDistance, 0.0f);
    float fade = 1.0f;
    if (rolloffMode == AudioRolloffMode::Linear) {
        // Checked first so that the division below is reached only when maxDistance exceeds
        // `near`.
        if (distance >= maxDistance)
            fade = 0.0f;
        else if (distance > near)
            fade = 1.0f - (distance - near) / (maxDistance - near);
    } else if (distance > near && near > 0.0f) {
        // With a minimum of 1, distance 4 gives 0.25; beyond maxDistance the fade stays level.
        fade = near / std::min(distance, std::max(maxDistance, near));
    } else if (near <= 0.0f) {
        fade = 0.0f;
    }
    // Blend 0.5 with fade 0.2 gives 0.5 + 0.1 = 0.6.
    return (1.0f - blend) + blend * std::clamp(fade, 0.0f, 1.0f);
}

float AudioSource::EffectiveGain(Vector3 listenerPosition) const {
    const float distance = glm::length(transform().position() - listenerPosition);
    return std::clamp(volume, 0.0f, 1.0f) * outputAudioMixerGroup.Gain() * DistanceGain(distance);
}

} // namespace engine
