#pragma once
// The searches a destruction run makes in a voxel grid: the active cell nearest to a point within a
// distance limit, a random active face neighbour of a cell, and the lowest corner of a list of
// voxels. The voxel object exposes them as GetNearestVoxel, GetRandomNeighboar and GetMinV3.
//
//   int v = Trelvik::GridQueries::NearestActiveCell(grid, localPoint, 10.0f);    // -1: none in reach
//   int n = Trelvik::GridQueries::RandomActiveNeighbour(grid, grid.Size, v);     // -1: all faces free
//
// The nearest-cell search gives exactly what a scan of every cell in index order gives (best squared
// distance starting at 999, strict improvement, so ties go to the lower index), but it walks outward
// from the point and stops as soon as no farther slice, row or cell can still win: a hit costs about
// the cells of the ball that reaches the nearest voxel, not the whole grid.
#include "vox_format/Voxel.h"
#include "voxel/grid/VoxelData.h"

#include <span>

#include <glm/vec3.hpp>

namespace Trelvik {

class GridQueries {
public:
    /// Squared distance a found cell must beat; cells this far or farther are never found.
    static constexpr float StartBound = 999.0f;

    /// Index of the active cell nearest to `point` (grid coordinates), ties by lower index, or -1 when
    /// none is nearer than the start bound or the nearest lies farther than `maxDistance` (a negative
    /// limit finds nothing).
    static int NearestActiveCell(const VoxelData& data, glm::vec3 point, float maxDistance);
    /// An active face neighbour of cell `voxel` (grid size `length`), trying the six directions
    /// (+x, +y, +z, -x, -y, -z) once each from a random start; -1 when none is active.
    static int RandomActiveNeighbour(const VoxelData& data, glm::ivec3 length, int voxel);
    /// Componentwise minimum of the voxels' `Position`; `array` must not be empty.
    static glm::vec3 MinPosition(std::span<const Pelmaro::Voxel> array);
};

} // namespace Trelvik
