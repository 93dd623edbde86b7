#pragma once
// A dense voxel grid: its size (X, Y, Z) and X·Y·Z cells, cell (x, y, z) at x + X·(y + Y·z)
// (see GridIndex). Copying a VoxelData shares its cells.
//
//   Trelvik::VoxelData grid({4, 3, 2}, Trelvik::VoxelArray(24));
//   grid.Blocks[Trelvik::GridIndex::To1D(glm::ivec3(1, 2, 1), grid.Size)].active = true;   // cell 21
#include "voxel/grid/VoxelArray.h"

#include <glm/vec3.hpp>

namespace Trelvik {

struct VoxelData {
    glm::ivec3 Size{0}; ///< number of cells along x, y and z
    VoxelArray Blocks;  ///< the cells, x fastest, then y, then z

    VoxelData() = default;
    /// Stores both as given; the array length is not checked against the size.
    VoxelData(const glm::ivec3& length, VoxelArray blocks) : Size(length), Blocks(std::move(blocks)) {}
};

} // namespace Trelvik
