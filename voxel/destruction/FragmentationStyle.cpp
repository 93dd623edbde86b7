// The fragmentation style: fragments grow from the cell nearest to the impact through random
// neighbours, each cut out into a fragment structure of its own that flies off under physics.
#include "voxel/destruction/DestructionRun.h"
#include "voxel/destruction/DestructionStyle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "voxel/fragments/VoxelStruct.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/grid/VoxelData.h"

#include <algorithm>
#include <vector>

namespace Trelvik {

// The impact is taken by value because this coroutine outlives the call: its frame keeps the copy
// across every frame wait. Each pass of the outer loop seeds one fragment, walks it cell by cell
// out of the owner's grid, then builds it as a separate body.
StyleSteps DestructionRun::GrowFragments(VoxelObject& owner, Impact impact) {
    const float relativeVel = impact.relativeVel;
    const glm::vec3 point = impact.point;
    const glm::vec3 normal = impact.normal;
    const float overrideMax = impact.overrideMax;
    const auto& general = *owner.destructionGS;
    engine::Transform* mesh = MeshTransform(owner);
    const glm::vec3 localPoint = mesh ? mesh->InverseTransformPoint(point) : glm::vec3(0.0f);
    const int removalCount = SaturatedFloor(relativeVel * general.collisionStrength);
    // The counter moves only inside the body, by the size of each fragment. Without a mesh object
    // there is no grid frame to place pieces in, so nothing is removed.
    for (int j = 0; mesh && j < removalCount;) {
        int n = owner.relativeSize ? SaturatedRound(relativeVel * owner.destructionFRS->relativeFragmentScale)
                                   : engine::Random::Range(owner.destructionFNRS->minFragmentSize,
                                                           owner.destructionFNRS->maxFragmentSize);
        // A piece never holds more cells than the grid has left: a huge size reserves no more.
        n = std::clamp(n, 0, owner.ActiveCellCount());
        std::vector<Pelmaro::Voxel> fragmentArray(static_cast<std::size_t>(n));
        // Searched again for each fragment: the cells taken so far are empty, so the next one
        // starts at whatever is now nearest to the same point.
        int v = owner.GetNearestVoxel(localPoint, Limit(owner, overrideMax));
        if (v == -1) break;
        for (std::size_t k = 0; k < fragmentArray.size(); ++k) {
            // The walk continues from the last cell taken, not from the whole fragment, so it can
            // run into a dead end while earlier cells still have active neighbours.
            if (k > 0) v = owner.GetRandomNeighboar(v);
            if (v == -1) {
                fragmentArray.resize(k); // a dead end: the fragment stops growing here
                break;
            }
            const Voxel& cell = owner.data->Blocks[static_cast<std::size_t>(v)];
            fragmentArray[k] = Pelmaro::Voxel(
                GridIndex::To3D(v, owner.length.x, owner.length.y), glm::vec3(0.0f),
                glm::vec4(cell.color.r * 255.0f, cell.color.g * 255.0f, cell.color.b * 255.0f, 255.0f));
            // Emptied at once, after its colour is read, so that neither this walk nor the next
            // search picks the cell twice.
            owner.EmptyCell(v);
        }
        if (owner.delayRecalculation) co_yield NextFrameStep{};
        // The mesh object may have gone during the wait, so the pointer from before it must not be
        // used.
        mesh = MeshTransform(owner);
        if (!fragmentArray.empty() && mesh) {
            auto& piece = owner.gameObject().scene().CreateGameObject(owner.GetName() + " Fragment");
            piece.transform().SetPosition(mesh->TransformPoint(owner.GetMinV3(fragmentArray)));
            piece.transform().SetRotation(engine::Quat::identity);
            // A model shown as the editor shows it: its pieces mirror the same way.
            piece.transform().SetLocalScale(glm::vec3(owner.mirrorToEditorView ? -owner.objectScale
                                                                                : owner.objectScale,
                                                      owner.objectScale, owner.objectScale));
            piece.AddComponent<VoxelStruct>().BuildObject(fragmentArray, owner.material, owner.allocator,
                                                          owner.delayRecalculation,
                                                          owner.isResetable ? &owner : nullptr);
            auto& body = piece.AddComponent<engine::Rigidbody>();
            // Weighs the cells really taken, which a dead end can leave below the size asked for.
            body.SetMass(PieceMass(owner, static_cast<int>(fragmentArray.size())));
            body.SetDrag(owner.drag);
            body.SetAngularDrag(owner.angularDrag);
            body.SetInterpolation(owner.interpolation);
            Push(&body, owner, normal);
            j += static_cast<int>(fragmentArray.size());
            if (owner.delayRecalculation) owner.activateOnRecalculation.emplace_back(&piece);
        }
        // The extra one ends the loop even when fragments have size 0. With a count of 10 and
        // fragments of 4, j goes 5, 10: two fragments, 8 cells.
        j += 1;
    }
    co_return StepEnd::Done;
}

} // namespace Trelvik
