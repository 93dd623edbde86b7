#pragma once
// Greedy mesher job cut into one execution per plane, so large grids spread over every worker:
// size.x + size.y + size.z + 3 executions. Index 0 .. sx is axis x, planes -1 .. sx-1; then sy + 1
// planes of axis y; then sz + 1 planes of axis z. Output as VoxelRenderJob (slots reserved through the
// shared counter, so with several workers the order of `quads` follows their timing).
//
//   Trelvik::VoxelRenderJobParallel job{quads, quadIndex, cells, size};
//   engine::jobs::ScheduleParallel(job, size.x + size.y + size.z + 3, 64).Complete();
#include "engine/jobs/NativeContainers.h"
#include "voxel/mesh/MeshQuad.h"
#include "voxel/mesh/PreparedGrid.h"
#include "voxel/grid/TempBlock.h"

#include <memory>

#include <glm/vec3.hpp>

namespace Trelvik {

struct VoxelRenderJobParallel {
    engine::NativeArray<MeshQuad> quads;   ///< output, filled from slot 0 upward
    engine::NativeArray<int> quadIndex;    ///< one int: quads emitted so far (may exceed quads' length)
    engine::NativeArray<TempBlock> blocks; ///< the grid, read only (empty when `prepared` meshes alone)
    glm::ivec3 chunkSize{0};               ///< grid size
    /// Optional: the bits and colour keys of the grid, made by the builder while it converted it. When
    /// it is keyed, `blocks` is not read and may be left empty; without it (or when it was made for
    /// another size) the job derives the same from `blocks`.
    std::shared_ptr<const PreparedGrid> prepared;

    /// Which plane an execution index stands for.
    struct Plane {
        int axis = -1; ///< 0 = x, 1 = y, 2 = z; -1 when the index names no plane
        int plane = 0; ///< -1 .. size along the axis - 1
    };
    /// Maps an execution index to its axis and plane.
    static Plane PlaneOf(int index, const glm::ivec3& size);

    /// Meshes the one plane that `index` names.
    void Execute(int index);
    /// The cell at `pos`, which must lie inside the grid (not checked).
    const TempBlock& GetBlock(const glm::ivec3& pos) const;
    /// Reserves the next slot with one atomic step and stores the quad there if the buffer has room.
    void AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft, const glm::vec3& topRight,
                   const glm::vec3& bottomRight, const TempBlock& mask);
};

} // namespace Trelvik
