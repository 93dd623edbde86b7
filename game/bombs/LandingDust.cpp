#include "game/bombs/LandingDust.h"

#include "audio/ParticleManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"

#include <algorithm>
#include <cmath>

int LandingDust::PieceCells(const engine::GameObject& body) {
    // The body sits on the piece's object (a fragment) or on its mesh child (a detached island): the
    // nearest voxel piece up the hierarchy is the one that fell.
    for (const engine::Transform* at = &body.transform(); at; at = at->parent()) {
        const engine::GameObject& object = at->gameObject();
        if (const auto* fragment = object.GetComponent<Trelvik::VoxelFragment>())
            return static_cast<int>(fragment->fragment.size());
        // A piece cut out on the fly keeps only its own grid's size: the piece fills most of it.
        if (const auto* cut = object.GetComponent<Trelvik::VoxelStruct>())
            return cut->length.x * cut->length.y * cut->length.z;
        if (const auto* island = object.GetComponent<Trelvik::VoxelObject>())
            return island->ActiveCellCount();
    }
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
