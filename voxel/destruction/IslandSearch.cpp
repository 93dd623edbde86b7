#include "voxel/destruction/IslandSearch.h"

#include <algorithm>

#include <glm/common.hpp>

namespace Trelvik {

namespace {

/// The grid's shape, for stepping between face neighbours.
struct Shape {
    int x, y, z;
    int layer;
    explicit Shape(const VoxelData& grid)
        : x(grid.Size.x), y(grid.Size.y), z(grid.Size.z), layer(grid.Size.x * grid.Size.y) {}
    int Count() const { return layer * z; }
    glm::ivec3 Cell(int i) const { return {i % x, (i % layer) / x, i / layer}; }
    /// Calls `visit(n, nz)` for each face neighbour n (at height nz) of cell i inside the grid; lower
    /// z first.
    template <typename Visit> void Neighbours(int i, Visit&& visit) const {
        const glm::ivec3 c = Cell(i);
        if (c.z > 0) visit(i - layer, c.z - 1);
        if (c.x > 0) visit(i - 1, c.z);
        if (c.x + 1 < x) visit(i + 1, c.z);
        if (c.y > 0) visit(i - x, c.z);
        if (c.y + 1 < y) visit(i + x, c.z);
        if (c.z + 1 < z) visit(i + layer, c.z + 1);
    }
};

bool Active(const VoxelData& grid, int i) {
    return grid.Blocks[static_cast<std::size_t>(i)].active;
}

/// Active neighbours of the removed cells, ascending, each once.
std::vector<int> ActiveNeighbours(const VoxelData& grid, const std::vector<int>& removedCells) {
    const Shape shape(grid);
    std::vector<int> starts;
    for (int r : removedCells) {
        if (r < 0 || r >= shape.Count()) continue;
        shape.Neighbours(r, [&](int n, int) {
            if (Active(grid, n)) starts.push_back(n);
        });
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

/// The island made of `runs` (any order): its cells ascending and their box.
IslandSearch::Island MakeIsland(const Shape& shape, std::vector<IslandSearch::Run>& runs) {
    std::sort(runs.begin(), runs.end(),
              [](const IslandSearch::Run& a, const IslandSearch::Run& b) { return a.start < b.start; });
    IslandSearch::Island island;
    island.min = island.max = shape.Cell(runs.front().start);
    std::size_t count = 0;
    for (const IslandSearch::Run& run : runs) count += static_cast<std::size_t>(run.length);
    island.cells.reserve(count);
    for (const IslandSearch::Run& run : runs) {
        const glm::ivec3 first = shape.Cell(run.start);
        island.min = glm::min(island.min, first);
        island.max = glm::max(island.max, first + glm::ivec3(run.length - 1, 0, 0));
        for (int i = run.start; i < run.start + run.length; ++i) island.cells.push_back(i);
    }
    return island;
}

} // namespace

void IslandSearch::CellBits::Fit(std::size_t cells) {
    if (count != cells) words.assign((cells + 63) / 64, 0);
    count = cells;
}

void IslandSearch::CellBits::Set(Run run, bool on) {
    // A word at a time: a run spans at most the grid's width.
    auto i = static_cast<std::size_t>(run.start);
    const std::size_t end = i + static_cast<std::size_t>(run.length);
    while (i < end) {
        const std::size_t low = i & 63;
        const std::size_t high = std::min<std::size_t>(64, low + (end - i));
        const std::uint64_t upTo = high == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << high) - 1;
        const std::uint64_t mask = upTo & ~((std::uint64_t{1} << low) - 1);
        std::uint64_t& word = words[i >> 6];
        word = on ? word | mask : word & ~mask;
        i += high - low;
    }
}

bool IslandSearch::Probe(const VoxelData& grid, int start, std::size_t budget) {
    const Shape shape(grid);
    const Voxel* blocks = grid.Blocks.data();
    probed.clear();
    bool held = false;
    int lowest = shape.z;
    const auto visit = [&](int i, int z) {
        thisFlood.Mark(i, true);
        probed.push_back(i);
        cellsByHeight[static_cast<std::size_t>(z)].push_back(i);
        lowest = std::min(lowest, z);
        if (z == 0) held = true;
    };
    visit(start, start / shape.layer);
    while (!held && probed.size() <= budget) {
        while (lowest < shape.z && cellsByHeight[static_cast<std::size_t>(lowest)].empty()) ++lowest;
        if (lowest == shape.z) break;
        auto& level = cellsByHeight[static_cast<std::size_t>(lowest)];
        const int cell = level.back();
        level.pop_back();
        shape.Neighbours(cell, [&](int n, int nz) {
            if (held || !blocks[n].active || thisFlood.Has(n)) return;
            if (taken.Has(n))
                held = true; // a cell an earlier flood of this search showed to be held
            else
                visit(n, nz);
        });
    }
    for (auto& level : cellsByHeight) level.clear();
    for (int i : probed) {
        thisFlood.Mark(i, false);
        if (!held) continue;
        // Held: every cell it reached is, and a later flood that meets one stops there.
        taken.Mark(i, true);
        searchRuns.push_back({i, 1});
    }
    return held;
}

bool IslandSearch::Flood(const VoxelData& grid, int start, Support support, std::int64_t half) {
    const Shape shape(grid);
    const Voxel* blocks = grid.Blocks.data();
    const auto active = [blocks](int i) { return blocks[i].active; };
    runs.clear();
    std::int64_t count = 0;
    bool held = false;
    int lowest = shape.z;
    // Takes cells row + x0 .. row + x1 (a whole run of active cells, at height z) into this flood.
    const auto take = [&](int row, int x0, int x1, int z) {
        const Run run{row + x0, x1 - x0 + 1};
        taken.Set(run, true);
        thisFlood.Set(run, true);
        runs.push_back(run);
        byHeight[static_cast<std::size_t>(z)].push_back(run);
        count += run.length;
        lowest = std::min(lowest, z);
        if (support == Support::BottomLayer ? z == 0 : count > half) held = true;
    };
    {
        const int z = start / shape.layer;
        const int row = start - start % shape.x;
        int x0 = start - row, x1 = x0;
        while (x0 > 0 && active(row + x0 - 1)) --x0;
        while (x1 + 1 < shape.x && active(row + x1 + 1)) ++x1;
        take(row, x0, x1, z);
    }
    // Takes the runs of row (y, z) that touch x0..x1 and are not yet this flood's (with `firstOnly`,
    // the first such run only); true when it took one.
    const auto scanRow = [&](int y, int z, int x0, int x1, bool firstOnly) {
        bool took = false;
        const int row = shape.x * (y + shape.y * z);
        int x = x0;
        while (x <= x1 && !held) {
            if (!active(row + x)) {
                ++x;
                continue;
            }
            if (thisFlood.Has(row + x)) { // one of this flood's runs: step past it (an empty cell ends it)
                while (x < shape.x && thisFlood.Has(row + x)) ++x;
                continue;
            }
            // An earlier flood of this search took this run: it was held, and so is this part (a
            // flood that ran out covered its whole part, which this one cannot touch).
            if (taken.Has(row + x)) {
                held = true;
                return true;
            }
            int a = x, b = x;
            if (x == x0)
                while (a > 0 && active(row + a - 1)) --a;
            while (b + 1 < shape.x && active(row + b + 1)) ++b;
            take(row, a, b, z);
            took = true;
            if (firstOnly) break;
            x = b + 1;
        }
        return took;
    };
    while (!held) {
        while (lowest < shape.z && byHeight[static_cast<std::size_t>(lowest)].empty()) ++lowest;
        if (lowest == shape.z) break;
        auto& level = byHeight[static_cast<std::size_t>(lowest)];
        const Run run = level.back();
        level.pop_back();
        const glm::ivec3 c = shape.Cell(run.start);
        const int x1 = c.x + run.length - 1;
        // Down first, one run at a time: the run below is taken next, and this one comes back
        // when nothing new is left below it, so a standing structure's flood goes straight down.
        if (c.z > 0 && scanRow(c.y, c.z - 1, c.x, x1, true)) {
            level.push_back(run);
            continue;
        }
        if (c.y > 0) scanRow(c.y - 1, c.z, c.x, x1, false);
        if (c.y + 1 < shape.y) scanRow(c.y + 1, c.z, c.x, x1, false);
        if (c.z + 1 < shape.z) scanRow(c.y, c.z + 1, c.x, x1, false);
    }
    for (auto& level : byHeight) level.clear();
    for (const Run& run : runs) thisFlood.Set(run, false);
    searchRuns.insert(searchRuns.end(), runs.begin(), runs.end());
    floodCells = count;
    return held;
}

std::vector<IslandSearch::Island> IslandSearch::Search(const VoxelData& grid, Support support,
                                                       int activeCells) {
    const std::vector<int> starts = ActiveNeighbours(grid, removed);
    std::vector<int> removedCells;
    removedCells.swap(removed);
    std::vector<Island> islands;
    const Shape shape(grid);
    if (starts.empty() || shape.Count() <= 0) return islands;

    taken.Fit(static_cast<std::size_t>(shape.Count()));
    thisFlood.Fit(static_cast<std::size_t>(shape.Count()));
    byHeight.resize(static_cast<std::size_t>(shape.z));
    cellsByHeight.resize(static_cast<std::size_t>(shape.z));
    const std::int64_t half = activeCells / 2;
    bool mainFound = false;   // a loose body: a flood covered more than half of it
    std::int64_t covered = 0; // cells of the floods that ran out
    for (const int start : starts) {
        if (taken.Has(start)) continue; // an earlier flood has it
        if ((support == Support::BottomLayer && Probe(grid, start, kProbeCells)) ||
            Flood(grid, start, support, half)) {
            mainFound = true;
            continue;
        }
        covered += floodCells;
        islands.push_back(MakeIsland(shape, runs));
    }
    // Ready for the next search: only the cells this one took are cleared.
    for (const Run& run : searchRuns) taken.Set(run, false);
    searchRuns.clear();
    if (support == Support::LargestPart && !mainFound) {
        // No part holds more than half: the largest one stays, which the floods can name only
        // when they covered every active cell.
        if (covered != activeCells) return SearchWhole(grid, support, removedCells);
        const auto largest =
            std::min_element(islands.begin(), islands.end(), [](const Island& a, const Island& b) {
                return a.cells.size() != b.cells.size() ? a.cells.size() > b.cells.size()
                                                        : a.cells.front() < b.cells.front();
            });
        if (largest != islands.end()) islands.erase(largest);
    }
    std::sort(islands.begin(), islands.end(),
              [](const Island& a, const Island& b) { return a.cells.front() < b.cells.front(); });
    return islands;
}

std::vector<IslandSearch::Island> IslandSearch::SearchWhole(const VoxelData& grid, Support support,
                                                            const std::vector<int>& removedCells) {
    const Shape shape(grid);
    const int count = shape.Count();
    // Label every part, numbered in the order of its lowest cell.
    std::vector<int> part(static_cast<std::size_t>(std::max(count, 0)), -1);
    std::vector<int> size;
    std::vector<bool> onGround;
    std::vector<int> frontier;
    for (int i = 0; i < count; ++i) {
        if (!Active(grid, i) || part[static_cast<std::size_t>(i)] != -1) continue;
        const int id = static_cast<int>(size.size());
        size.push_back(0);
        onGround.push_back(false);
        part[static_cast<std::size_t>(i)] = id;
        frontier.assign(1, i);
        while (!frontier.empty()) {
            const int cell = frontier.back();
            frontier.pop_back();
            ++size.back();
            if (cell < shape.layer) onGround.back() = true;
            shape.Neighbours(cell, [&](int n, int) {
                if (Active(grid, n) && part[static_cast<std::size_t>(n)] == -1) {
                    part[static_cast<std::size_t>(n)] = id;
                    frontier.push_back(n);
                }
            });
        }
    }
    std::vector<bool> island(size.size(), false);
    for (int start : ActiveNeighbours(grid, removedCells))
        island[static_cast<std::size_t>(part[static_cast<std::size_t>(start)])] = true;
    if (support == Support::BottomLayer) {
        for (std::size_t p = 0; p < size.size(); ++p)
            if (onGround[p]) island[p] = false;
    } else if (!size.empty()) {
        // Parts are numbered by their lowest cell, so the first of the largest wins a tie.
        island[static_cast<std::size_t>(std::max_element(size.begin(), size.end()) - size.begin())] = false;
    }
    std::vector<Island> result;
    std::vector<int> slot(size.size(), -1);
    for (int i = 0; i < count; ++i) {
        const int p = part[static_cast<std::size_t>(i)];
        if (p == -1 || !island[static_cast<std::size_t>(p)]) continue;
        if (slot[static_cast<std::size_t>(p)] == -1) {
            slot[static_cast<std::size_t>(p)] = static_cast<int>(result.size());
            result.emplace_back();
            result.back().min = result.back().max = shape.Cell(i);
        }
        Island& target = result[static_cast<std::size_t>(slot[static_cast<std::size_t>(p)])];
        target.cells.push_back(i);
        target.min = glm::min(target.min, shape.Cell(i));
        target.max = glm::max(target.max, shape.Cell(i));
    }
    return result;
}

} // namespace Trelvik
