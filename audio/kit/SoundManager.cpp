/*
 * Plays the voxel kit's named sounds by building a new player object for each play and keeping a
 * Ref to it in the sound's own list. The three Play overloads look the sound up, drop dead copies
 * from its list, decide whether another copy may start and hand over to PlayCopy. Impacts of voxel
 * objects arrive through PlayDestructionSound and take the same path. Stop and the IsPlaying
 * queries read those lists, so an entry counts as live while its Ref still points to something.
 */
#include "audio/kit/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace Trelvik {

void SoundManager::Awake() {
    if (!instance)
        instance = this;
    else if (instance.Get() != this)
        engine::Destroy(&gameObject());
    // A duplicate that has just asked for its own destruction must not take over the impacts, so
    // only the registered manager passes this test.
    if (instance.Get() == this) DestructionSoundPlayer::Register(this);
    engine::DontDestroyOnLoad(gameObject());
}

void SoundManager::OnDestroy() {
    DestructionSoundPlayer::Unregister(this);
}

void SoundManager::PlayDestructionSound(std::string_view name, engine::Vector3 point, float volumeScale) {
    // An impact whose sound this manager does not have stays silent, without a warning per hit.
    auto known = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; });
    // Checked here because Find would log a warning; a missing clip is also dropped before a
    // player object is built for nothing.
    if (known == sounds.end() || !known->clip) return;
    // Passing true for ignoreExisting lets impacts overlap, each with its own copy.
    Play(name, "destruction", true, point, true, volumeScale);
}

// The result points into `sounds`, so it holds only until that vector is changed; callers use it
// at once.
Sound* SoundManager::Find(std::string_view name) {
    for (Sound& sound : sounds)
        if (sound.name == name) return &sound;
    engine::Log::Warning("Sound whit name " + std::string(name) + " not found!", this);
    return nullptr;
}

// Walks from the back so that an erase moves only entries already checked: with {dead, live,
// dead}, index 2 goes, 1 stays, 0 goes, and the live one remains.
void SoundManager::Prune(Sound& sound) {
    for (std::size_t i = sound.source.size(); i-- > 0;)
        if (!sound.source[i]) sound.source.erase(sound.source.begin() + static_cast<std::ptrdiff_t>(i));
}

void SoundManager::Play(std::string_view name, std::string_view auth) {
    Sound* sound = Find(name);
    if (!sound) return;
    Prune(*sound);
    PlayCopy(*sound, auth, false, engine::Vector3(0.0f), false, 1.0f);
}

void SoundManager::Play(std::string_view name, std::string_view auth, bool ignoreExisting) {
    Sound* sound = Find(name);
    if (!sound) return;
    Prune(*sound);
    // Relies on the Prune above: without it, a copy that has already removed itself would still
    // block a new one.
    if (!ignoreExisting && !sound->source.empty()) return;
    PlayCopy(*sound, auth, false, engine::Vector3(0.0f), false, 1.0f);
}

void SoundManager::Play(std::string_view name, std::string_view auth, bool ignoreExisting,
                        engine::Vector3 pos, bool pitchRandomize, float volumescale) {
    Sound* sound = Find(name);
    if (!sound) return;
    Prune(*sound);
    if (!ignoreExisting && !sound->source.empty()) return;
    PlayCopy(*sound, auth, true, pos, pitchRandomize, volumescale);
}

// With `full` false, the position, pitch spread, volume scale and use3Daudio are all ignored, and
// the copy sits at the manager's own position.
void SoundManager::PlayCopy(Sound& sound, std::string_view auth, bool full, engine::Vector3 pos,
                            bool pitchRandomize, float volumescale) {
    engine::GameObject& object = engine::GameObject::Create(sound.name + " source");
    object.transform().SetParent(&transform(), false);
    object.transform().SetLocalRotation(engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    if (full)
        object.transform().SetPosition(pos);
    else
        object.transform().SetLocalPosition(engine::Vector3(0.0f));

    // Configured fully before it plays: a source with a clip set would otherwise start on enable.
    auto& source = object.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    sound.source.emplace_back(source);
    source.clip = sound.clip;
    source.volume = full ? sound.volume * volumescale : sound.volume;
    // A pitch of 1.0 with a spread of 0.1 gives a value between 0.9 and 1.1.
    source.pitch = (full && pitchRandomize) ? engine::Random::Range(sound.pitch - sound.pitchRandomize,
                                                                    sound.pitch + sound.pitchRandomize)
                                            : sound.pitch;
    source.loop = sound.loop;
    sound.auth = std::string(auth);
    source.outputAudioMixerGroup = sound.group;
    source.rolloffMode = engine::AudioRolloffMode::Linear;
    source.maxDistance = sound.maxDis;
    if (full && sound.use3Daudio) source.spatialBlend = 1.0f;
    source.Play();
    // A sound without a clip counts as 0 s long, so its object goes after 0.1 s. Looping copies
    // get no timer and stay until StopAll.
    if (!sound.loop) engine::Destroy(&object, (sound.clip ? sound.clip->length() : 0.0f) + 0.1f);
}

void SoundManager::Stop(std::string_view name) {
    Sound* sound = Find(name);
    if (!sound) return;
    StopAll(*sound);
}

void SoundManager::Stop(std::string_view name, std::string_view auth) {
    Sound* sound = Find(name);
    if (!sound) return;
    if (sound->auth != auth) return;
    StopAll(*sound);
}

void SoundManager::StopAll(Sound& sound) {
    if (sound.source.empty()) return;
    for (auto& source : sound.source) {
        if (!source) continue;
        source->Stop();
        engine::Destroy(&source->gameObject());
    }
    // Emptied at once, so that IsPlaying and a Play that refuses second copies see the sound as
    // stopped straight away.
    sound.source.clear();
}

bool SoundManager::IsPlaying(std::string_view name) {
    Sound* sound = Find(name);
    if (!sound) return false;
    Prune(*sound);
    return !sound->source.empty();
}

// Order matters when a name is unknown: with "Crack" live, {"Crack", "Missing"} gives true but
// {"Missing", "Crack"} gives false. An empty list gives false.
bool SoundManager::IsPlayingArray(std::span<const std::string> names) {
    for (const std::string& name : names) {
        Sound* sound = Find(name);
        if (!sound) return false;
        Prune(*sound);
        if (!sound->source.empty()) return true;
    }
    return false;
}

} // namespace Trelvik
