#pragma once
// Where a voxel object sends the sound of an accepted impact. The kit's sound manager (which lives
// above the voxel code) registers itself here, so the destruction code can play through it without
// knowing it; with none registered, impacts are silent.
//
//   class SoundManager : public engine::Component, public Trelvik::DestructionSoundPlayer { ... };
//   Trelvik::DestructionSoundPlayer::Register(this);          // when it becomes the instance
//   if (auto* player = Trelvik::DestructionSoundPlayer::Current())
//       player->PlayDestructionSound("Destruction1", point, 0.5f);
#include <glm/vec3.hpp>

#include <string_view>

namespace Trelvik {

class DestructionSoundPlayer {
public:
    /// Plays the sound named `name` at world `point`, its volume scaled by `volumeScale` (0..1).
    virtual void PlayDestructionSound(std::string_view name, glm::vec3 point, float volumeScale) = 0;

    /// The registered player, or null.
    static DestructionSoundPlayer* Current() { return current; }
    /// Makes `player` the one impacts play through (null: none).
    static void Register(DestructionSoundPlayer* player) { current = player; }
    /// Clears the registration if `player` holds it (a player going away calls this).
    static void Unregister(const DestructionSoundPlayer* player) {
        if (current == player) current = nullptr;
    }

protected:
    ~DestructionSoundPlayer() = default;

private:
    static inline DestructionSoundPlayer* current = nullptr;
};

} // namespace Trelvik
