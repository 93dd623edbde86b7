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
// A fixed structure's flood starts as a short probe, cell by cell, lowest first, which finds the
// ground from a crater in few steps; what the probe cannot decide is flooded a whole run of active
// cells along x at a time (a run is never split between two parts), so a big island costs about
// one step per run and two bit writes per cell.
//
// Main thread; a search keeps two bits per grid cell (what this search took, what the running
// flood took) between searches, cleared run by run, so that it allocates nothing once the grid's
// size is known.
#include "voxel/grid/VoxelData.h"

#include <cstddef>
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

    /// Cells start .. start + length - 1 of one row (along x).
    struct Run {
        int start;
        int length;
    };

    /// The same answer from a plain labelling of the whole grid (tests and the undecided case).
    static std::vector<Island> SearchWhole(const VoxelData& grid, Support support,
                                           const std::vector<int>& removedCells);

private:
    /// One bit per grid cell.
    class CellBits {
    public:
        /// Sized for `cells` cells; cleared when the size changes.
        void Fit(std::size_t cells);
        bool Has(int i) const { return (words[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1u; }
        void Set(Run run, bool on);
        void Mark(int i, bool on) {
            std::uint64_t& word = words[static_cast<std::size_t>(i) >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (i & 63);
            word = on ? word | bit : word & ~bit;
        }

    private:
        std::vector<std::uint64_t> words;
        std::size_t count = 0;
    };

    /// A standing structure's floods start with a cell-by-cell probe, lowest cell first, of at most
    /// this many cells: it finds the ground from a crater in about as many steps as the crater is
    /// high, where a flood by runs would take every run it passes, a whole row wide.
    static constexpr std::size_t kProbeCells = 4096;
    /// The probe from active cell `start`: true when it reached the bottom layer or a cell an
    /// earlier flood of this search took (its cells are then taken too); false when it ran out of
    /// cells or of budget, leaving no mark.
    bool Probe(const VoxelData& grid, int start, std::size_t budget);
    /// Floods the part of active cell `start`, run by run, lowest first; true once it is held (it
    /// reaches the bottom layer, covers more than `half` cells for a loose body, or meets a run an
    /// earlier flood of this search took). Leaves its runs in `runs` and its cell count in
    /// `floodCells`.
    bool Flood(const VoxelData& grid, int start, Support support, std::int64_t half);

    std::vector<int> removed;
    CellBits taken;                              ///< cells the floods of this search took
    CellBits thisFlood;                          ///< cells the running flood took
    std::vector<Run> searchRuns;                 ///< every run this search took, to clear `taken` after
    std::vector<std::vector<Run>> byHeight;      ///< the flood's frontier, one list per z
    std::vector<std::vector<int>> cellsByHeight; ///< the probe's frontier, one list per z
    std::vector<int> probed;                     ///< the cells the probe reached
    std::vector<Run> runs;                       ///< the last flood's runs
    std::int64_t floodCells = 0;                 ///< the last flood's cells
};

} // namespace Trelvik
