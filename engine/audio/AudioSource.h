#pragma once
// Plays an AudioClip from a game object. Non-positional by default (spatialBlend 0: heard the same
// wherever it is); with spatialBlend 1 it is heard from its place relative to the AudioListener and
// fades with distance by its roll-off. Without an AudioService, or with the null device, a source
// still keeps time (isPlaying turns false when the clip would have ended), so game logic does not
// depend on a sound card.
//
//   auto& source = go.AddComponent<engine::AudioSource>();
//   source.clip = engine::AudioClip::Load("sounds/Explode.wav");
//   source.spatialBlend = 1.0f;
//   source.rolloffMode = engine::AudioRolloffMode::Linear;
//   source.maxDistance = 15.0f;
//   source.Play();
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {

class AudioService;

/// How a positional source fades with distance from the listener.
enum class AudioRolloffMode {
    Logarithmic, ///< minDistance / distance, held from maxDistance on
    Linear,      ///< 1 inside minDistance, falling in a straight line to 0 at maxDistance
};

class AudioSource : public Component {
public:
    /// What Play plays; null plays nothing.
    std::shared_ptr<AudioClip> clip;
    /// 0..1.
    float volume = 1.0f;
    /// Playback speed factor (1 = as recorded); also shifts the tone.
    float pitch = 1.0f;
    /// Starts over at the end instead of stopping.
    bool loop = false;
    /// 0 = non-positional, 1 = fully positional; in between mixes the two distance gains.
    float spatialBlend = 0.0f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    /// Closer than this the source is at full volume.
    float minDistance = 1.0f;
    /// Linear roll-off reaches silence here; logarithmic roll-off stops fading here.
    float maxDistance = 500.0f;
    /// The mixer group the source plays through; empty: straight to the output.
    AudioMixerGroup outputAudioMixerGroup;
    /// Play as soon as the source is enabled.
    bool playOnAwake = true;

    /// Starts the clip from its beginning (again, if it was playing).
    void Play();
    /// Stops playback.
    void Stop();
    /// True from Play until the clip has ended (never, when looping) or Stop.
    bool isPlaying() const;

    /// Gain from distance alone for a listener `distance` away (roll-off and blend applied).
    float DistanceGain(float distance) const;
    /// Everything the output applies to the clip for a listener at `listenerPosition`:
    /// volume × mixer group gains × distance gain.
    float EffectiveGain(Vector3 listenerPosition) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioService;
    AudioService* Service() const;

    unsigned voice = 0;     ///< the device's source name; 0 while none is made
    bool playing = false;   ///< Play called and not yet stopped
    double startTime = 0.0; ///< unscaled time of the last Play, for the device-less clock
};

} // namespace engine
