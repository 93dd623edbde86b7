/*
 * Applies a blast in one pass over the colliders in reach: distance and direction come from each
 * collider's own position, while damage and push go to components on its hierarchy's root.
 */
#include "game/bombs/BlastZone.h"

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "voxel/VoxelObject.h"

#include <glm/geometric.hpp>

namespace BlastZone {

void Explode(const engine::GameObject& bomb, float radius, float force, float overrideMax, Push push) {
    const engine::Vector3 centre = bomb.transform().position();
    for (engine::Collider* collider : engine::Physics::OverlapSphere(centre, radius)) {
        engine::GameObject& root = collider->transform().root().gameObject();
        const engine::Vector3 toBomb = centre - collider->transform().position();
        const float distance = glm::length(toBomb);
        // Unit vector towards the bomb, hence the minus signs below; zero near the centre, where
        // dividing would blow up.
        const engine::Vector3 d = distance > NoDirectionDistance ? toBomb / distance : engine::Vector3(0.0f);

        // Damage comes before the body check, so objects without a rigid body still take it.
        if (auto* voxels = root.GetComponent<Trelvik::VoxelObject>())
            voxels->AddDestruction(force, centre, -d, overrideMax);

        auto* body = root.GetComponent<engine::Rigidbody>();
        if (!body || &root == &bomb) continue;
        if (push == Push::ContinuousForce)
            body->AddForce(-force * d, engine::ForceMode::Force);
        else if (distance > NoDirectionDistance)
            body->AddForce(-force * d * (1.0f / distance), engine::ForceMode::Impulse);
    }
}

} // namespace BlastZone
