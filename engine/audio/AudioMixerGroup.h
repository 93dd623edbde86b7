#pragma once
// A handle to one group of an AudioMixer: what a source's output (or a sound record's group) names.
// An empty handle means "straight to the output", with no group gain.
//
//   engine::AudioMixerGroup fx = mixer->FindGroup("FX");
//   source.outputAudioMixerGroup = fx;
//   float gain = fx.Gain();                 // FX's own gain times Master's
#include <memory>
#include <string>

namespace engine {

class AudioMixer;

class AudioMixerGroup {
public:
    AudioMixerGroup() = default;
    AudioMixerGroup(std::shared_ptr<AudioMixer> mixer, int groupIndex)
        : owner(std::move(mixer)), index(groupIndex) {}

    /// True when the handle names a group.
    explicit operator bool() const { return owner != nullptr && index >= 0; }
    /// The group's name; empty for an empty handle.
    const std::string& name() const;
    /// The mixer the group belongs to, or null.
    AudioMixer* audioMixer() const { return owner.get(); }
    /// Index of the group inside its mixer, -1 for an empty handle.
    int Index() const { return owner ? index : -1; }
    /// Linear gain of the group and all its ancestors; 1 for an empty handle.
    float Gain() const;

    bool operator==(const AudioMixerGroup& other) const {
        return owner == other.owner && Index() == other.Index();
    }

private:
    std::shared_ptr<AudioMixer> owner;
    int index = -1;
};

} // namespace engine
