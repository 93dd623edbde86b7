#pragma once
// How scene files name a mixer group: "audio/Mixer.json#FX", the mixer asset, '#', the group. A group
// handle is a value (it never dangles while its mixer lives), so it is read and written through a
// shared copy that the scene loader's asset loader for engine::AudioMixerGroup fills.
//
//   void Reflect(engine::FieldVisitor& v) {
//       engine::ReflectMixerGroup(v, "_mixerGroup", _mixerGroup);   // "audio/Mixer.json#Music"
//   }
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Reflect.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The separator between the mixer's asset path and the group's name.
inline constexpr char MixerGroupSeparator = '#';

/// "audio/Mixer.json#FX" for a group of a mixer loaded from a file; empty for an empty handle.
inline std::string MixerGroupPath(const AudioMixerGroup& group) {
    if (!group) return {};
    return group.audioMixer()->name() + MixerGroupSeparator + group.name();
}

/// A mixer group field, spelled as MixerGroupPath in files; null or "" is the empty handle.
inline void ReflectMixerGroup(FieldVisitor& v, std::string_view name, AudioMixerGroup& group) {
    auto held = group ? std::make_shared<AudioMixerGroup>(group) : nullptr;
    v.Field(name, held);
    if (v.IsReading()) group = held ? *held : AudioMixerGroup();
}

} // namespace engine
