#pragma once
// The destruction kit's own sound service: every play makes a fresh player object under the
// manager, and each named sound keeps track of its live copies. Callers can ask whether a sound is
// playing, refuse to start a second copy, and stop every copy, or only when they started the
// latest one (the `auth` owner string). Non-looping copies remove themselves 0.1 s after the clip.
//
//   auto* sounds = Trelvik::SoundManager::instance.Get();
//   sounds->Play("Crack", "weapon", false);              // not if a copy is already live
//   sounds->Play("Crack", "weapon", true, hitPoint, true, 0.5f);
//   sounds->Stop("Crack", "weapon");                     // only if "weapon" played it last
#include "audio/kit/Sound.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Ref.h"
#include "voxel/destruction/DestructionSoundPlayer.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Trelvik {

class SoundManager : public engine::Component, public DestructionSoundPlayer {
public:
    /// The registered manager.
    static inline engine::Ref<SoundManager> instance;

    /// The named sounds; the first entry with a given name wins.
    std::vector<Sound> sounds;

    /// Plays a new copy, always.
    void Play(std::string_view name, std::string_view auth);
    /// Plays a new copy unless one is live and `ignoreExisting` is false.
    void Play(std::string_view name, std::string_view auth, bool ignoreExisting);
    /// As above, at world position `pos`, with the sound's random pitch spread when
    /// `pitchRandomize`, and the volume scaled by `volumescale`.
    void Play(std::string_view name, std::string_view auth, bool ignoreExisting, engine::Vector3 pos,
              bool pitchRandomize, float volumescale);
    /// Stops and removes every live copy.
    void Stop(std::string_view name);
    /// The same, but only when the latest play was made with this `auth`.
    void Stop(std::string_view name, std::string_view auth);
    /// True when the sound has a live copy.
    bool IsPlaying(std::string_view name);
    /// True when any of the named sounds has a live copy; false at the first unknown name.
    bool IsPlayingArray(std::span<const std::string> names);

    void Awake() override;
    void OnDestroy() override;
    /// Impacts of voxel objects play here: the named sound at `point`, volume scaled, pitch spread.
    void PlayDestructionSound(std::string_view name, engine::Vector3 point, float volumeScale) override;

    /// The "sounds" list.
    void Reflect(engine::FieldVisitor& v) { v.Field("sounds", sounds); }

private:
    Sound* Find(std::string_view name);
    static void Prune(Sound& sound);
    void PlayCopy(Sound& sound, std::string_view auth, bool full, engine::Vector3 pos, bool pitchRandomize,
                  float volumescale);
    void StopAll(Sound& sound);
};

} // namespace Trelvik
