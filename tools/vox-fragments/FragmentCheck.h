#pragma once
// What vox-fragments --check finds wrong with a fragment list for a grid: cells in two fragments,
// active cells in none, and indices that name empty cells (allowed, but likely a stale file).
#include "voxel/fragments/FragmentFile.h"
#include "voxel/grid/VoxelData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VoxFragments {

struct FragmentCheck {
    std::int64_t fragments = 0;     ///< non-empty entries
    std::int64_t coveredCells = 0;  ///< distinct cells named
    std::int64_t sharedCells = 0;   ///< cells named by more than one fragment
    std::int64_t uncoveredCells = 0; ///< active cells named by none
    std::int64_t emptyCells = 0;    ///< named cells that are not active in the grid
    std::vector<std::string> problems; ///< the first few faults, one line each, for the designer

    /// Disjoint and covering every active cell (indices inside the grid are checked by the parser).
    bool Passed() const { return sharedCells == 0 && uncoveredCells == 0; }

    static FragmentCheck Run(const Trelvik::FragmentList& fragments, const Trelvik::VoxelData& grid);
};

} // namespace VoxFragments
