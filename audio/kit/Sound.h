#pragma once
// One named sound of the destruction kit's Trelvik::SoundManager. Besides its settings it remembers
// every live copy it is playing (`source`) and who started the latest one (`auth`), so that callers
// can ask whether it is playing and stop only their own.
//
//   Trelvik::Sound crack;
//   crack.name = "Crack";
//   crack.clip = engine::AudioClip::Load("sounds/Destruction1.wav");
//   crack.volume = 0.8f;
//   crack.pitch = 1.0f;
//   manager.sounds.push_back(crack);
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFields.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"

#include <memory>
#include <string>
#include <vector>

namespace Trelvik {

class Sound {
public:
    /// The name callers use; also the start of each copy's object name.
    std::string name;
    /// The sound.
    std::shared_ptr<engine::AudioClip> clip;
    /// The live copies of this sound (hidden in the editor).
    std::vector<engine::Ref<engine::AudioSource>> source;
    /// Owner string of the most recent play (hidden in the editor).
    std::string auth;
    /// Volume of each copy, 0 to 1.
    float volume = 0.0f;
    /// Base pitch, −3 to 3.
    float pitch = 0.0f;
    /// The copies loop and live until stopped.
    bool loop = false;
    /// Full Play overload only: fully positional.
    bool use3Daudio = false;
    /// Where the linear roll-off reaches silence.
    float maxDis = 0.0f;
    /// Full Play overload only: pitch spread, ±.
    float pitchRandomize = 0.0f;
    /// Output group.
    engine::AudioMixerGroup group;

    /// What a scene sets; the live copies and the owner string are run-time state and stay out of files.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("name", name);
        v.Field("clip", clip);
        v.Field("volume", volume);
        v.Field("pitch", pitch);
        v.Field("loop", loop);
        v.Field("use3Daudio", use3Daudio);
        v.Field("maxDis", maxDis);
        v.Field("pitchRandomize", pitchRandomize);
        engine::ReflectMixerGroup(v, "group", group);
    }
};

} // namespace Trelvik
