#include "game/bombs/BlastZone.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "voxel/VoxelObject.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace BlastZone {

namespace {

/// Runs on the voxel object the blast reached: once its destruction runs have ended (the cells are
/// out and what they cut off has left), says how many cells it lost since the blast.
engine::Sequence ReportRemovedCells(Trelvik::VoxelObject& voxels, std::string where, int cellsBefore) {
    while (voxels.DestructionCount() > 0) co_await engine::NextFrame();
    const int left = voxels.ActiveCellCount();
    engine::Log::Info("blast at " + where + " removed " + std::to_string(cellsBefore - left) + " cells of " +
                          voxels.gameObject().GetName() + " (" + std::to_string(left) + " left)",
                      &voxels);
}

} // namespace

void Explode(const engine::GameObject& bomb, float radius, float force, float overrideMax, Push push) {
    const engine::Vector3 centre = bomb.transform().position();
    const std::string where = engine::Vec3::ToString(centre);
    // Each voxel object once, with its cells before the blast, however many of its colliders are in reach.
    struct Reached {
        Trelvik::VoxelObject* voxels;
        int cellsBefore;
    };
    std::vector<Reached> reached;
    for (engine::Collider* collider : engine::Physics::OverlapSphere(centre, radius)) {
        engine::GameObject& root = collider->transform().root().gameObject();
        const engine::Vector3 toBomb = centre - collider->transform().position();
        const float distance = glm::length(toBomb);
        const engine::Vector3 d = distance > NoDirectionDistance ? toBomb / distance : engine::Vector3(0.0f);

        if (auto* voxels = root.GetComponent<Trelvik::VoxelObject>()) {
            if (std::none_of(reached.begin(), reached.end(), [voxels](const Reached& r) { return r.voxels == voxels; }))
                reached.push_back({voxels, voxels->ActiveCellCount()});
            voxels->AddDestruction(force, centre, -d, overrideMax);
        }

        auto* body = root.GetComponent<engine::Rigidbody>();
        if (!body || &root == &bomb) continue;
        if (push == Push::ContinuousForce)
            body->AddForce(-force * d, engine::ForceMode::Force);
        else if (distance > NoDirectionDistance)
            body->AddForce(-force * d * (1.0f / distance), engine::ForceMode::Impulse);
    }
    engine::Log::Info("blast at " + where + " reached " + std::to_string(reached.size()) + " voxel object(s)", &bomb);
    for (const Reached& r : reached) r.voxels->StartSequence(ReportRemovedCells(*r.voxels, where, r.cellsBefore));
}

} // namespace BlastZone
