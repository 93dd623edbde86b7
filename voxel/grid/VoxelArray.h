#pragma once
// The cell array of a voxel grid. Copies share the cells (a grid is passed around by value and every
// copy sees the same voxels); an independent grid is made by copying the cells explicitly with Clone().
//
//   Trelvik::VoxelArray cells(4 * 3 * 2);     // 24 empty cells
//   Trelvik::VoxelArray view = cells;         // same cells
//   view[5].active = true;                    // cells[5].active is true as well
#include "voxel/grid/Voxel.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Trelvik {

class VoxelArray {
public:
    /// An array with no cells.
    VoxelArray() : cells(std::make_shared<std::vector<Voxel>>()) {}
    /// `count` empty cells.
    explicit VoxelArray(std::size_t count) : cells(std::make_shared<std::vector<Voxel>>(count)) {}
    /// Takes over `values` as the cells.
    explicit VoxelArray(std::vector<Voxel> values)
        : cells(std::make_shared<std::vector<Voxel>>(std::move(values))) {}

    /// Cell `index`; not bounds-checked.
    Voxel& operator[](std::size_t index) const { return (*cells)[index]; }
    /// Number of cells.
    std::size_t size() const { return cells->size(); }
    /// Number of cells, as the grid code counts them.
    int Length() const { return static_cast<int>(cells->size()); }
    bool empty() const { return cells->empty(); }
    Voxel* data() const { return cells->data(); }
    Voxel* begin() const { return cells->data(); }
    Voxel* end() const { return cells->data() + cells->size(); }
    /// An independent array holding copies of the cells.
    VoxelArray Clone() const { return VoxelArray(std::vector<Voxel>(*cells)); }
    /// True when both refer to the same cells.
    bool SharesWith(const VoxelArray& other) const { return cells == other.cells; }

private:
    std::shared_ptr<std::vector<Voxel>> cells;
};

} // namespace Trelvik
