/*
 * Meshes a single face plane per execution, so that many workers can share one grid. PlaneOf turns
 * the execution index into an axis and a plane; Execute then takes the two layers beside that
 * plane from `prepared`, or gathers them from `blocks`, and passes them to
 * GreedyMesher::MeshPlane. The quads go through a QuadSink that lives for this one plane and
 * reserves slots on the shared counter.
 */
#include "voxel/mesh/VoxelRenderJobParallel.h"

#include "voxel/mesh/GreedyMesher.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/JobScratchScope.h"
#include "voxel/mesh/QuadSink.h"

namespace Trelvik {

// Each axis owns size + 1 consecutive indices, and the subtraction makes its first one plane -1.
// For size (4, 5, 6), indices 0 to 4 are x planes -1 to 3, 5 to 10 are y planes -1 to 4, and 11 to
// 17 are z planes -1 to 5; index 18 names no plane.
VoxelRenderJobParallel::Plane VoxelRenderJobParallel::PlaneOf(int index, const glm::ivec3& size) {
    if (index < 0) return {};
    if (index <= size.x) return {0, index - 1};
    if (index <= size.x + size.y + 1) return {1, index - size.x - 2};
    if (index <= size.x + size.y + size.z + 2) return {2, index - size.x - size.y - 3};
    return {};
}

void VoxelRenderJobParallel::Execute(int index) {
    if (!quadIndex.IsCreated() || quadIndex.Length() < 1) return;
    if (!(prepared && prepared->MeshesAlone(chunkSize)) && !GreedyMesher::Usable(chunkSize, blocks.Length()))
        return;
    const Plane plane = PlaneOf(index, chunkSize);
    if (plane.axis < 0) return;

    JobScratchScope scope;
    const TempBlock* cells = blocks.Data();
    const GreedyMesher::Axis axis = GreedyMesher::MakeAxis(plane.axis, chunkSize);
    const std::size_t layerWords = axis.LayerWords();
    // Without prepared bits only the two layers either side of this plane are read; they come
    // straight from the grid, and so do the face colours (their cache lines were just read).
    if (prepared && prepared->Fits(chunkSize)) {
        // Both layers are already bit rows: nothing of the grid is read but the face colours' keys.
        const std::uint64_t* layers = prepared->Layers(plane.axis);
        const std::uint64_t* lower = plane.plane >= 0 ? layers + layerWords * plane.plane : nullptr;
        const std::uint64_t* upper =
            plane.plane < axis.sd - 1 ? layers + layerWords * (plane.plane + 1) : nullptr;
        // One allocation holds both masks, the second starting layerWords words in.
        auto masks = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(
            layerWords * 2); // MeshPlane writes them whole
        QuadSink sink(quads, quadIndex);
        if (prepared->keyed) {
            GreedyMesher::KeyedColors colors = prepared->Colors();
            GreedyMesher::MeshPlane(colors, axis, plane.plane, lower, upper, masks.data(),
                                    masks.data() + layerWords, sink);
        } else {
            GreedyMesher::DirectColors colors{cells};
            GreedyMesher::MeshPlane(colors, axis, plane.plane, lower, upper, masks.data(),
                                    masks.data() + layerWords, sink);
        }
        return;
    }
    // One block cut into four layer-sized pieces: lower layer, upper layer, then MeshPlane's two
    // masks. With layerWords = 8 they start at words 0, 8, 16 and 24.
    auto rows = engine::JobScratch::Allocate<std::uint64_t>(layerWords * 4);
    // At the grid's two outer planes one side has no layer; its pointer is null and its piece of
    // `rows` stays unused.
    std::uint64_t* lower = plane.plane >= 0 ? rows.data() : nullptr;
    std::uint64_t* upper = plane.plane < axis.sd - 1 ? rows.data() + layerWords : nullptr;
    GreedyMesher::GatherPlaneLayers(cells, axis, plane.plane, lower, upper);
    GreedyMesher::DirectColors colors{cells};
    // Flushed by its destructor on return: a plane with 10 quads costs one atomic step, a plane
    // without quads none.
    QuadSink sink(quads, quadIndex);
    GreedyMesher::MeshPlane(colors, axis, plane.plane, lower, upper, rows.data() + 2 * layerWords,
                            rows.data() + 3 * layerWords, sink);
}

const TempBlock& VoxelRenderJobParallel::GetBlock(const glm::ivec3& pos) const {
    return blocks[GridIndex::To1D(pos, chunkSize)];
}

void VoxelRenderJobParallel::AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft,
                                       const glm::vec3& topRight, const glm::vec3& bottomRight,
                                       const TempBlock& mask) {
    // Counts the quad even when the buffer is full, so the overflow shows in the counter.
    QuadSink::Append(quads, quadIndex, MeshQuad(bottomLeft, topLeft, topRight, bottomRight, mask));
}

} // namespace Trelvik
