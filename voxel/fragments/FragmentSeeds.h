#pragma once
// The cells still waiting for a fragment while a grid is carved, and the choice of the next seed.
//
// The seed rule walks the active cells in index order and lets a later cell replace the candidate
// whenever it is lower than the candidate on at least one axis. Within a row (fixed y and z) only the
// row's first active cell can ever replace anything, so the walk runs over rows; each layer (fixed z)
// keeps its rows' first x in a min-tree, so the walk finds the next replacing row of a layer with a
// few tree steps and passes over a layer that cannot replace the candidate in constant time. The
// choice is the same cell the plain walk over every cell makes.
//
//   Trelvik::FragmentSeeds seeds(grid);
//   for (int seed = seeds.GetNext(); seed != -1; seed = seeds.GetNext())
//       seeds.Remove(seed);            // ... and whatever else the caller carves away
#include "voxel/grid/VoxelData.h"

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace Trelvik {

class FragmentSeeds {
public:
    /// Every active cell of `grid` is waiting.
    explicit FragmentSeeds(const VoxelData& grid);

    /// The index of the next seed cell, or -1 when no cell is waiting.
    std::int32_t GetNext() const;
    /// Whether the cell at these coordinates (inside the grid) is still waiting.
    bool IsWaiting(const glm::ivec3& cell) const {
        const std::size_t row = RowOf(cell.y, cell.z);
        return (bits[row * wordsPerRow + static_cast<std::size_t>(cell.x >> 6)] >> (cell.x & 63)) & 1u;
    }
    /// Takes a waiting cell (inside the grid) out.
    void Remove(const glm::ivec3& cell);
    /// Number of cells still waiting.
    std::int64_t WaitingCount() const { return waiting; }
    const glm::ivec3& Size() const { return size; }

private:
    std::size_t RowOf(int y, int z) const { return static_cast<std::size_t>(y) + std::size_t(size.y) * z; }
    const std::int32_t* Tree(int z) const { return tree.data() + std::size_t(z) * 2 * leaves; }
    std::int32_t* Tree(int z) { return tree.data() + std::size_t(z) * 2 * leaves; }
    /// First row y >= from of layer z whose first x is below `bound`, or -1.
    int FirstRowBelow(int z, int from, std::int32_t bound) const;
    /// First active x of a row at or after `from`, or size.x when there is none.
    std::int32_t FirstX(std::size_t row, int from) const;
    void SetRowFirstX(int y, int z, std::int32_t x);

    glm::ivec3 size{0};
    std::size_t wordsPerRow = 0;
    std::vector<std::uint64_t> bits;  ///< one bit per cell, rows padded to whole words
    int leaves = 1;                   ///< rows per layer tree, a power of two >= size.y
    std::vector<std::int32_t> tree;   ///< per layer: min-tree of the rows' first x (size.x = empty row)
    std::vector<std::int32_t> firstRow; ///< per layer: first non-empty row, size.y when the layer is empty
    std::int64_t waiting = 0;
};

} // namespace Trelvik
