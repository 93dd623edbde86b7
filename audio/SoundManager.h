#pragma once
// Plays the game's named one-shot sounds from pools of ready-made players, and owns the three
// volume settings (master, music, effects) the options screen changes. One per run: the first one
// created registers as Instance and survives scene loads; later ones destroy themselves.
//
//   SoundManager::Instance->PlaySound("NextLevelSound", Vector3(0.0f), nullptr);
//   SoundManager::Instance->PlaySound("Destruction1", hit.point, &fragment.transform()); // follows it
//   SoundManager::Instance->SetMusicVolume(slider.value);   // 0..1, stored for the next run
#include "audio/Sound.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

class SoundManager : public engine::Component {
public:
    /// The registered sound manager.
    static inline engine::Ref<SoundManager> Instance;

    /// Has the exposed float parameters "MasterVolume", "MusicVolume" and "FXVolume", in decibels.
    std::shared_ptr<engine::AudioMixer> _masterMixer;
    /// The named sounds; the first entry with a given name wins.
    std::vector<Sound> _sounds;

    /// True once creation has built and pre-filled every pool.
    bool IsReady() const { return isReady; }

    /// Plays one instance of the named sound at `position`; with a `parent` the player follows
    /// that object until it is taken back. An unknown name does nothing.
    void PlaySound(std::string_view soundName, engine::Vector3 position, engine::Transform* parent = nullptr);
    /// Linear 0..1 (clamped to 0.0001..1): sets "MasterVolume" in dB and stores the value.
    void SetMasterVolume(float volume);
    /// Linear 0..1: sets "MusicVolume" in dB and stores the value.
    void SetMusicVolume(float volume);
    /// Linear 0..1: sets "FXVolume" in dB and stores the value.
    void SetSFXVolume(float volume);

    void Awake() override;
    void Start() override;

    /// "_masterMixer": "audio/Mixer.json" and the "_sounds" list.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("_masterMixer", _masterMixer);
        v.Field("_sounds", _sounds);
    }

private:
    using Pool = engine::ObjectPool<engine::Ref<engine::AudioSource>>;
    void SetVolume(const char* parameter, float volume);
    void BuildPool(Sound& sound);
    void ReturnHome(engine::AudioSource& source);
    engine::Sequence ReleaseAfter(Pool* pool, engine::Ref<engine::AudioSource> source, float seconds);

    bool isReady = false;
};
