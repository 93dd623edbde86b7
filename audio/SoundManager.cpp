/*
 * Plays named sounds through pools of audio sources and carries the volume settings to the mixer
 * and the stored settings. Awake builds and pre-fills one pool per sound; Start then applies the
 * stored volumes. PlaySound borrows a source, sets it up and starts a sequence that gives it back
 * after the clip's length. The pool callbacks bring a source back under the manager and switch it
 * on when lent and off when returned.
 */
#include "audio/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/storage/StoredSettings.h"

#include <algorithm>
#include <cmath>

namespace {
/// Quietest stored volume: its 20·log10 is the mixer's −80 dB floor, and log10(0) is avoided.
constexpr float MinVolume = 0.0001f;
} // namespace

void SoundManager::Awake() {
    if (Instance) {
        engine::Destroy(&gameObject());
    } else {
        Instance = this;
        engine::DontDestroyOnLoad(gameObject());
    }
    for (std::size_t i = 0; i < _sounds.size(); ++i) {
        BuildPool(_sounds[i]);
        // Pre-fill: make the minimum number of players now, so that playing costs no creation later.
        Sound& sound = _sounds[i];
        // Holding the players until the minimum is reached forces the pool to make new ones. With
        // a minimum of 2, releasing each at once would let the second Get return the first player.
        std::vector<engine::Ref<engine::AudioSource>> made;
        for (int n = 0; n < sound._minPoolSize; ++n) made.push_back(sound._pool->Get());
        for (auto& source : made) sound._pool->Release(source);
    }
    isReady = true;
}

// The fallbacks apply when nothing is stored: 0.25 for the master volume is about -12 dB, and 1
// for the others is 0 dB. The setters also write the values back, so the defaults become stored
// settings on the first run.
void SoundManager::Start() {
    SetMasterVolume(engine::StoredSettings::GetFloat("MasterVolume", 0.25f));
    SetMusicVolume(engine::StoredSettings::GetFloat("MusicVolume", 1.0f));
    SetSFXVolume(engine::StoredSettings::GetFloat("FXVolume", 1.0f));
}

// The sound must be an element of _sounds, because its index is found by pointer subtraction.
// Creation looks the entry up by index each time, so it reads the current settings and survives a
// move of the vector's storage, but not a reordering.
void SoundManager::BuildPool(Sound& sound) {
    const std::size_t index = static_cast<std::size_t>(&sound - _sounds.data());
    auto create = [this, index]() {
        const Sound& s = _sounds[index];
        engine::GameObject& object = engine::GameObject::Create(s._name);
        object.transform().SetParent(&transform());
        auto& source = object.AddComponent<engine::AudioSource>();
        source.playOnAwake = false;
        source.clip = s._clip;
        source.loop = s._loop;
        source.outputAudioMixerGroup = s._mixerGroup;
        // A sound that is not positional keeps the source's own defaults for blend, roll-off and
        // distance.
        if (s._is3d) {
            source.spatialBlend = 1.0f;
            source.rolloffMode = engine::AudioRolloffMode::Linear;
            source.maxDistance = 15.0f;
        }
        return engine::Ref<engine::AudioSource>(source);
    };
    auto onGet = [this](engine::Ref<engine::AudioSource>& source) {
        if (!source) return;
        ReturnHome(*source);
        source->gameObject().SetActive(true);
    };
    auto onRelease = [this](engine::Ref<engine::AudioSource>& source) {
        if (!source) return;
        ReturnHome(*source);
        source->gameObject().SetActive(false);
    };
    auto onDestroy = [](engine::Ref<engine::AudioSource>& source) {
        if (source) engine::Destroy(&source->gameObject());
    };
    sound._pool = std::make_shared<Pool>(create, onGet, onRelease, onDestroy, true, sound._minPoolSize,
                                         sound._maxPoolSize);
}

// Stopping comes first, so a looping player falls silent when it is given back. The parent is
// changed only when the player had been hung elsewhere.
void SoundManager::ReturnHome(engine::AudioSource& source) {
    if (source.isPlaying()) source.Stop();
    if (source.transform().parent() != &transform()) source.transform().SetParent(&transform());
}

void SoundManager::PlaySound(std::string_view soundName, engine::Vector3 position,
                             engine::Transform* parent) {
    auto it =
        std::find_if(_sounds.begin(), _sounds.end(), [&](const Sound& s) { return s._name == soundName; });
    if (it == _sounds.end() || !it->_pool) return;
    Sound& sound = *it;
    engine::Ref<engine::AudioSource> source = sound._pool->Get();
    if (!source) return;
    source->gameObject().SetName(std::string(soundName));
    source->transform().SetPosition(position);
    // The player already stands at the requested position; keeping its world placement here stops
    // the new parent from shifting it.
    if (parent) source->transform().SetParent(parent, true);
    source->Stop();
    // The spread is drawn afresh for each play, so repeats do not sound identical: a volume of
    // 0.75 with a variance of 0.1 lands between 0.65 and 0.85.
    source->volume = sound._volume + engine::Random::Range(-sound._volumeVariance, sound._volumeVariance);
    source->pitch = sound._pitch + engine::Random::Range(-sound._pitchVariance, sound._pitchVariance);
    source->Play();
    // Without a clip there is nothing to wait for, so the length is 0 and the player goes back
    // after an empty wait.
    const float length = source->clip ? source->clip->length() : 0.0f;
    StartSequence(ReleaseAfter(sound._pool.get(), source, length));
}

engine::Sequence SoundManager::ReleaseAfter(Pool* pool, engine::Ref<engine::AudioSource> source,
                                            float seconds) {
    co_await engine::WaitSeconds(seconds);
    // A player that followed a parent may have been destroyed with it; there is nothing to take back.
    if (source) pool->Release(source);
}

void SoundManager::SetMasterVolume(float volume) {
    SetVolume("MasterVolume", volume);
}

void SoundManager::SetMusicVolume(float volume) {
    SetVolume("MusicVolume", volume);
}

void SoundManager::SetSFXVolume(float volume) {
    SetVolume("FXVolume", volume);
}

// The same name serves as mixer parameter and storage key, and Start reads those keys back. A
// volume of 0.5 becomes about -6 dB, and 0 is raised to 0.0001, which gives -80 dB. The limited
// linear value is stored, not the decibels, and this happens even when no mixer is set.
void SoundManager::SetVolume(const char* parameter, float volume) {
    // NaN (a broken slider) would poison the mixer and the stored file: treat it as silence.
    const float v = std::isnan(volume) ? MinVolume : std::clamp(volume, MinVolume, 1.0f);
    if (_masterMixer) _masterMixer->SetFloat(parameter, 20.0f * std::log10(v));
    engine::StoredSettings::SetFloat(parameter, v);
}
