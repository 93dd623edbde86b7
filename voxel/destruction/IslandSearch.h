#pragma once
// Finds the parts of a grid that a blast has cut off from what holds them. The cells a blast takes
// are recorded as it takes them (CellRemoved); Search then floods from their active neighbours:
//
//   - a fixed structure is held by its bottom layer (z = 0): a flood that reaches it, or a cell an
//     earlier flood has shown to be held, stops at once; one that runs out of cells first is an
//     island. The floods go down first, so on a standing structure they reach the ground in about
//     as many steps as the crater is high.
//   - a loose body keeps its largest part: a flood that covers more than half of the active cells
//     is that part and stops; the parts the other floods cover in full are islands. When no flood
//     is that big, the whole grid is labelled once to find the largest part.
//
// Only parts next to the cells just removed are reported: what stood apart before the blast is
// left as it was.
//
//   Trelvik::IslandSearch search;
//   search.CellRemoved(neck);                               // as the run empties cells
//   auto islands = search.Search(grid, IslandSearch::Support::BottomLayer, activeCells);
//
// Main thread; a search keeps one label per grid cell between searches so that it allocates
// nothing once the grid's size is known.
#include "voxel/grid/VoxelData.h"

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace Trelvik {

class IslandSearch {
public:
    /// What holds the structure up.
    enum class Support {
        BottomLayer, ///< a fixed structure: its cells at z = 0
        LargestPart  ///< a loose body: its largest connected part
    };

    /// One cut-off part: its cells (ascending indices into the grid) and their bounding box.
    struct Island {
        std::vector<int> cells;
        glm::ivec3 min{0};
        glm::ivec3 max{0};
    };

    /// Cell `index` went from active to inactive since the last search.
    void CellRemoved(int index) { removed.push_back(index); }
    /// Whether a cell was removed since the last search.
    bool HasRemovedCells() const { return !removed.empty(); }
    /// Forgets the removed cells (a grid replaced whole).
    void Forget() { removed.clear(); }

    /// The islands the removed cells cut off in `grid`, which holds `activeCells` active cells, in
    /// the order of their lowest cell index. Forgets the removed cells.
    std::vector<Island> Search(const VoxelData& grid, Support support, int activeCells);

    /// The same answer from a plain labelling of the whole grid (tests and the undecided case).
    static std::vector<Island> SearchWhole(const VoxelData& grid, Support support,
                                           const std::vector<int>& removedCells);

private:
    /// Active 6-neighbours of the removed cells, each once.
    std::vector<int> FloodStarts(const VoxelData& grid);
    /// Gives `label` a fresh range of `count` flood ids; returns the first.
    std::uint32_t NewIds(std::size_t cellCount, std::uint32_t count);

    std::vector<int> removed;
    std::vector<std::uint32_t> label; ///< flood id of each cell; ids below `base` are from old searches
    std::uint32_t base = 1;
    std::vector<std::vector<int>> byHeight; ///< the fixed floods' frontier, one list per z
    std::vector<int> stack;                 ///< the loose floods' frontier
};

} // namespace Trelvik
