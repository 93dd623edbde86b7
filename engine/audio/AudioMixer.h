#pragma once
// The game's mixer: a tree of groups (Master with Music and FX below it), each with a volume in
// decibels, and named "exposed" float parameters that drive those volumes from game code. A group's
// gain, 10^(dB/20), multiplies into every child group and every source routed to it; −80 dB and
// below is silence.
//
// Mixer files live in the packed assets (assets/audio/Mixer.json):
//   { "groups": [ { "name": "Master", "volume": 0 },
//                 { "name": "Music", "parent": "Master", "volume": 0 } ],
//     "exposedParameters": [ { "name": "MasterVolume", "group": "Master" } ] }
//
//   auto mixer = engine::AudioMixer::Load("audio/Mixer.json");
//   mixer->SetFloat("MusicVolume", -6.0f);
//   source.outputAudioMixerGroup = mixer->FindGroup("Music");
#include "engine/audio/AudioMixerGroup.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    /// Quietest volume; a group at or below it is silent.
    static constexpr float MinVolumeDb = -80.0f;
    /// Loudest volume a group can be given.
    static constexpr float MaxVolumeDb = 20.0f;

    /// The mixer at `path` in the packed assets, shared while in use. Null, with an error log naming
    /// the file and the problem, when it is missing or malformed.
    static std::shared_ptr<AudioMixer> Load(std::string_view path);
    /// Reads a mixer from its JSON text; `name` is used in messages. Null, with an error log, when malformed.
    static std::shared_ptr<AudioMixer> Parse(std::string name, std::string_view json);

    const std::string& name() const { return mixerName; }
    /// The first group with exactly this name, or an empty handle.
    AudioMixerGroup FindGroup(std::string_view groupName);
    /// Every group, parents before their children.
    std::vector<AudioMixerGroup> Groups();

    /// Sets an exposed parameter in decibels, clamped to [MinVolumeDb, MaxVolumeDb]. False when no
    /// parameter has that name or the value is not a number.
    bool SetFloat(std::string_view parameter, float valueDb);
    /// Reads an exposed parameter; false (and `valueDb` untouched) when there is none of that name.
    bool GetFloat(std::string_view parameter, float& valueDb) const;

    /// Name of group `index`; empty when out of range.
    const std::string& GroupName(int index) const;
    /// Linear gain of group `index` times the gains of all its ancestors.
    float GroupGain(int index) const;

private:
    struct Group {
        std::string name;
        int parent = -1;
        float volumeDb = 0.0f;
    };
    struct Parameter {
        std::string name;
        int group = -1;
    };
    std::string mixerName;
    std::vector<Group> groups;
    std::vector<Parameter> parameters;
};

} // namespace engine
