#pragma once
// Greedy mesher job cut into three executions, one per slice axis (0 = x, 1 = y, 2 = z). Each execution
// meshes every plane of its axis in ascending order and appends merged faces to `quads` through the
// shared counter in `quadIndex`. A quad whose slot lies past the end of `quads` is counted but dropped;
// the builder reads the count and fails the build in that case.
//
//   Trelvik::VoxelRenderJob job;
//   job.quads = engine::NativeArray<Trelvik::MeshQuad>(capacity, engine::Allocator::TempJob);
//   job.quadIndex = engine::NativeArray<int>(1, engine::Allocator::TempJob);
//   job.blocks = cells;                       // size.x * size.y * size.z TempBlocks, read only
//   job.chunkSize = size;
//   engine::jobs::Schedule(job, 3).Complete(); // job.quadIndex[0] quads in axis, plane, scan order
#include "engine/jobs/NativeContainers.h"
#include "voxel/mesh/MeshQuad.h"
#include "voxel/mesh/PreparedGrid.h"
#include "voxel/grid/TempBlock.h"

#include <memory>

#include <glm/vec3.hpp>

namespace Trelvik {

struct VoxelRenderJob {
    engine::NativeArray<MeshQuad> quads;   ///< output, filled from slot 0 upward
    engine::NativeArray<int> quadIndex;    ///< one int: quads emitted so far (may exceed quads' length)
    engine::NativeArray<TempBlock> blocks; ///< the grid, read only (empty when `prepared` meshes alone)
    glm::ivec3 chunkSize{0};               ///< grid size
    /// Optional: the bits and colour keys of the grid, made by the builder while it converted it. When
    /// it is keyed, `blocks` is not read and may be left empty; without it (or when it was made for
    /// another size) the job derives the same from `blocks`.
    std::shared_ptr<const PreparedGrid> prepared;

    /// Meshes all planes of axis `index` (0, 1 or 2); other indices do nothing.
    void Execute(int index);
    /// The cell at `pos`, which must lie inside the grid (not checked).
    const TempBlock& GetBlock(const glm::ivec3& pos) const;
    /// Reserves the next slot with one atomic step and stores the quad there if the buffer has room.
    void AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft, const glm::vec3& topRight,
                   const glm::vec3& bottomRight, const TempBlock& mask);
};

} // namespace Trelvik
