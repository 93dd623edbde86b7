/*
 * Checks a fragment list against a grid in two passes over one owner table with a slot per cell.
 * The first pass notes which fragment named each cell first and counts repeats; the second finds
 * active cells whose slot is still -1. The counters cover the whole list, but the two passes share
 * one limit on problem texts, so five shared cells leave no room to describe uncovered ones.
 */
#include "tools/vox-fragments/FragmentCheck.h"

#include "voxel/grid/GridIndex.h"

namespace VoxFragments {

namespace {

constexpr std::size_t shownProblems = 5;

std::string Cell(std::int32_t index, const Trelvik::VoxelData& grid) {
    glm::vec3 p = Trelvik::GridIndex::To3D(index, grid.Size.x, grid.Size.y);
    return "cell " + std::to_string(index) + " (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) +
           ", " + std::to_string(int(p.z)) + ")";
}

} // namespace

FragmentCheck FragmentCheck::Run(const Trelvik::FragmentList& fragments, const Trelvik::VoxelData& grid) {
    FragmentCheck check;
    // The fragment that first named each cell, -1 for none.
    std::vector<std::int32_t> owner(grid.Blocks.size(), -1);
    for (std::size_t f = 0; f < fragments.size(); ++f) {
        if (!fragments[f].empty()) ++check.fragments;
        for (std::int32_t index : fragments[f]) {
            // The index is used as it comes, so the list must have been parsed against this grid's
            // cell count.
            auto& first = owner[static_cast<std::size_t>(index)];
            if (first >= 0) {
                // Counts repeats: a cell named three times adds 2 here and 1 to coveredCells, and
                // keeps its first owner.
                ++check.sharedCells;
                if (check.problems.size() < shownProblems)
                    check.problems.push_back(Cell(index, grid) + " is in fragment " + std::to_string(first) +
                                             " and fragment " + std::to_string(f));
                continue;
            }
            first = static_cast<std::int32_t>(f);
            ++check.coveredCells;
            if (!grid.Blocks[static_cast<std::size_t>(index)].active) ++check.emptyCells;
        }
    }
    for (std::size_t i = 0; i < owner.size(); ++i) {
        if (owner[i] >= 0 || !grid.Blocks[i].active) continue;
        ++check.uncoveredCells;
        if (check.problems.size() < shownProblems)
            check.problems.push_back("active " + Cell(static_cast<std::int32_t>(i), grid) + " is in no fragment");
    }
    return check;
}

} // namespace VoxFragments
