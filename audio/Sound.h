#pragma once
// One named sound of the SoundManager: its clip, how its players are set up, how much its volume
// and pitch vary from play to play, and the pool of players kept ready for it.
//
//   Sound boom;
//   boom._name = "Explode";
//   boom._clip = engine::AudioClip::Load("sounds/Explode.wav");
//   boom._minPoolSize = 2;   // made at start-up
//   boom._maxPoolSize = 4;   // most idle players kept
//   soundManager._sounds.push_back(boom);
//
// In a scene file, inside the SoundManager's "_sounds" list:
//   {"_name": "Explode", "_clip": "sounds/Explode.wav", "_mixerGroup": "audio/Mixer.json#FX",
//    "_minPoolSize": 2, "_maxPoolSize": 4}
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFields.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <memory>
#include <string>

class Sound {
public:
    /// The sound.
    std::shared_ptr<engine::AudioClip> _clip;
    /// Positional: spatial blend 1, linear roll-off, heard up to 15 units away.
    bool _is3d = true;
    /// The players loop (they are still taken back after one clip length).
    bool _loop = false;
    /// Most idle players the pool keeps.
    std::int32_t _maxPoolSize = 0;
    /// Players made at start-up; also the pool's initial capacity.
    std::int32_t _minPoolSize = 0;
    /// Output group of the players.
    engine::AudioMixerGroup _mixerGroup;
    /// The name callers use; also the name of the players' objects.
    std::string _name;
    /// Base pitch, 0.1 to 3.
    float _pitch = 1.0f;
    /// Pitch spread, ±, 0 to 1.
    float _pitchVariance = 0.1f;
    /// Base volume, 0 to 1.
    float _volume = 0.75f;
    /// Volume spread, ±, 0 to 1.
    float _volumeVariance = 0.1f;
    /// This sound's players; built when the manager is created.
    std::shared_ptr<engine::ObjectPool<engine::Ref<engine::AudioSource>>> _pool;

    /// The settings a scene gives ("_mixerGroup": "audio/Mixer.json#FX"); the pool is built at run time.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("_name", _name);
        v.Field("_clip", _clip);
        engine::ReflectMixerGroup(v, "_mixerGroup", _mixerGroup);
        v.Field("_is3d", _is3d);
        v.Field("_loop", _loop);
        v.Field("_minPoolSize", _minPoolSize);
        v.Field("_maxPoolSize", _maxPoolSize);
        v.Field("_volume", _volume);
        v.Field("_volumeVariance", _volumeVariance);
        v.Field("_pitch", _pitch);
        v.Field("_pitchVariance", _pitchVariance);
    }
};
