#include "game/bombs/LandingDust.h"

#include "audio/ParticleManager.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"

#include <algorithm>
#include <cmath>

int LandingDust::PieceCells(const engine::GameObject& piece) {
    if (const auto* island = piece.GetComponent<Trelvik::VoxelObject>()) return island->ActiveCellCount();
    if (const auto* fragment = piece.GetComponent<Trelvik::VoxelFragment>())
        return static_cast<int>(fragment->fragment.size());
    // A piece cut out on the fly keeps only its own grid's size: the piece fills most of it.
    if (const auto* cut = piece.GetComponent<Trelvik::VoxelStruct>())
        return cut->length.x * cut->length.y * cut->length.z;
    return 0;
}

float LandingDust::PuffScale(int cells) const {
    if (referenceCells <= 0.0f) return 1.0f;
    return std::clamp(std::cbrt(static_cast<float>(cells) / referenceCells), 0.25f, 8.0f);
}

void LandingDust::OnCollisionEnter(const engine::Collision& collision) {
    if (effect.empty() || !collision.rigidbody || collision.contacts.empty()) return;
    if (glm::length(collision.relativeVelocity) < minImpactSpeed) return;
    const int cells = PieceCells(collision.rigidbody->gameObject());
    if (cells <= 0 || cells < minCells) return;
    if (ParticleManager* particles = ParticleManager::Instance.Get())
        particles->PlayParticleScaled(effect, collision.GetContact(0).point, PuffScale(cells));
}
