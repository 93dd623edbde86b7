// The two removal styles: the voxels nearest to the impact go, one by one (the active style throws
// each out as a coloured cube); the hit effect plays once the removal is over.
#include "voxel/destruction/DestructionRun.h"
#include "voxel/destruction/DestructionStyle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "voxel/grid/VoxelData.h"

namespace Trelvik {

StyleSteps DestructionRun::RemoveVoxels(VoxelObject& owner, Impact impact) {
    const float relativeVel = impact.relativeVel;
    const glm::vec3 point = impact.point;
    const glm::vec3 normal = impact.normal;
    const float overrideMax = impact.overrideMax;
    const auto& general = *owner.destructionGS;
    const VoxelObject::DestructionType type = owner.destructionType;
    engine::Transform* mesh = MeshTransform(owner);
    const glm::vec3 localPoint = mesh ? mesh->InverseTransformPoint(point) : glm::vec3(0.0f);
    const int removalCount = SaturatedFloor(relativeVel * general.collisionStrength);
    glm::vec4 col(1, 0, 1, 1);
    for (int n = 0; mesh && n < removalCount; ++n) {
        const int v = owner.GetNearestVoxel(localPoint, Limit(owner, overrideMax));
        if (v == -1) break;
        col = owner.data->Blocks[static_cast<std::size_t>(v)].color;
        if (type == VoxelObject::DestructionType::ActiveVoxelRemoval) MakeDebrisCube(owner, v, col, normal);
        owner.EmptyCell(v);
    }
    if (owner.delayRecalculation) co_yield NextFrameStep{};
    if (!owner.Exists()) {
        // Nothing left to show: the object goes, and with it every run still waiting on it.
        owner.ForceJobDispose();
        engine::Destroy(owner.gameObject());
        co_return StepEnd::ObjectGone;
    }
    if (owner.particle && removalCount >= 1) PlayHitEffect(owner, point, normal, col);
    co_return StepEnd::Done;
}

} // namespace Trelvik
