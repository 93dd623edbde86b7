// Impact intake of the voxel object: the contact relay it adds at build time, the reports that reach
// it (contacts and explicit damage), the strength gate that starts one destruction run per accepted
// report, and the impact sound.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshFilter.h"
#include "voxel/VoxelObject.h"
#include "voxel/destruction/DestructionRun.h"
#include "voxel/destruction/DestructionSoundPlayer.h"
#include "voxel/destruction/VoxelCollider.h"

#include <algorithm>
#include <sstream>

namespace Trelvik {

void VoxelObject::AddContactRelay() {
    if (!addVoxelCollider) return;
    if (engine::MeshFilter* filter = meshFiler.Get())
        filter->gameObject().AddComponent<VoxelCollider>().collisionScale = collisionScale;
}

void VoxelObject::OnVoxelCollision(const engine::Collision& contact, float _collisionScale) {
    if (!destructible) return;
    // Without a contact point there is no place to hit: nothing is reported.
    if (contact.contacts.empty()) return;
    const float strength = glm::length(contact.relativeVelocity) * _collisionScale;
    const engine::ContactPoint& first = contact.contacts.front();
    ComputeCollision(strength, first.point, first.normal, -1.0f);
}

void VoxelObject::AddDestruction(float strength, glm::vec3 point, glm::vec3 normal, float overrideMax) {
    if (!destructible) return;
    ComputeCollision(strength, point, normal, overrideMax);
}

void VoxelObject::AddDestruction(float strength, glm::vec3 point, glm::vec3 normal) {
    AddDestruction(strength, point, normal, -1.0f);
}

void VoxelObject::ComputeCollision(float relativeVel, glm::vec3 point, glm::vec3 normal, float overrideMax) {
    if (debug) {
        std::ostringstream line;
        line << "Destruction entering with strength: " << relativeVel
             << ", point: " << engine::Vec3::ToString(point) << ", normal: " << engine::Vec3::ToString(normal)
             << ", overrideMax: " << overrideMax;
        engine::Log::Info(line.str(), this);
    }
    if (!(relativeVel > destructionGS->minCollisionMag)) return;
    StartSequence(CreateDestruction(relativeVel, point, normal, overrideMax));
    PlayDestructionSound(relativeVel, point);
}

engine::Sequence VoxelObject::CreateDestruction(float relativeVel, glm::vec3 point, glm::vec3 normal,
                                                float overrideMax) {
    return DestructionRun::Run(*this, relativeVel, point, normal, overrideMax);
}

void VoxelObject::PlayDestructionSound(float strength, glm::vec3 point) const {
    DestructionSoundPlayer* player = DestructionSoundPlayer::Current();
    const auto& clips = destructionSS->collisionClip;
    if (!player || clips.empty()) return;
    const std::string& clip =
        clips[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
    if (clip.empty()) return;
    // soundVolumeScale is the loudness, in percent of the sound's own volume, of a hit of strength 1:
    // a graze just past the gate sounds soft, a blast of strength 1 or more plays at full volume.
    const float volume = std::clamp(strength * destructionSS->soundVolumeScale / 100.0f, 0.0f, 1.0f);
    player->PlayDestructionSound(clip, point, volume);
}

} // namespace Trelvik
