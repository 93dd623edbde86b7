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

/// The island of the cells labelled `id`, found among `cells` (any order) or in their box.
IslandSearch::Island MakeIsland(const Shape& shape, std::vector<int>& cells,
                                const std::vector<std::uint32_t>& label, std::uint32_t id) {
    IslandSearch::Island island;
    island.min = island.max = shape.Cell(cells.front());
    for (int i : cells) {
        const glm::ivec3 c = shape.Cell(i);
        island.min = glm::min(island.min, c);
        island.max = glm::max(island.max, c);
    }
    const glm::ivec3 extent = island.max - island.min + 1;
    const std::int64_t boxCells = std::int64_t(extent.x) * extent.y * extent.z;
    if (boxCells <= std::int64_t(cells.size()) * 8) {
        // A compact island: reading its box in grid order is quicker than sorting.
        island.cells.reserve(cells.size());
        for (int z = island.min.z; z <= island.max.z; ++z)
            for (int y = island.min.y; y <= island.max.y; ++y) {
                const int row = shape.x * (y + shape.y * z);
                for (int x = island.min.x; x <= island.max.x; ++x)
                    if (label[static_cast<std::size_t>(row + x)] == id) island.cells.push_back(row + x);
            }
    } else {
        std::sort(cells.begin(), cells.end());
        island.cells = std::move(cells);
    }
    return island;
}

} // namespace

std::vector<int> IslandSearch::FloodStarts(const VoxelData& grid) {
    std::vector<int> starts = ActiveNeighbours(grid, removed);
    return starts;
}

std::uint32_t IslandSearch::NewIds(std::size_t cellCount, std::uint32_t count) {
    if (label.size() != cellCount || base > 0xF0000000u - count) {
        label.assign(cellCount, 0);
        base = 1;
    }
    const std::uint32_t first = base;
    base += count;
    return first;
}

std::vector<IslandSearch::Island> IslandSearch::Search(const VoxelData& grid, Support support,
                                                       int activeCells) {
    const std::vector<int> starts = FloodStarts(grid);
    std::vector<int> removedCells;
    removedCells.swap(removed);
    std::vector<Island> islands;
    const Shape shape(grid);
    if (starts.empty() || shape.Count() <= 0) return islands;

    const std::uint32_t first =
        NewIds(static_cast<std::size_t>(shape.Count()), static_cast<std::uint32_t>(starts.size()));
    std::vector<std::pair<std::uint32_t, std::vector<int>>> floods; // the floods that ran out: id, cells
    const auto ofThisSearch = [&](std::uint32_t l) { return l >= first; };

    if (support == Support::BottomLayer) {
        byHeight.resize(static_cast<std::size_t>(shape.z));
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const int start = starts[k];
            if (ofThisSearch(label[static_cast<std::size_t>(start)])) continue; // an earlier flood has it
            const std::uint32_t id = first + static_cast<std::uint32_t>(k);
            std::vector<int> cells;
            bool held = false;
            int lowest = shape.z;
            auto push = [&](int i, int z) {
                label[static_cast<std::size_t>(i)] = id;
                cells.push_back(i);
                byHeight[static_cast<std::size_t>(z)].push_back(i);
                lowest = std::min(lowest, z);
                if (z == 0) held = true;
            };
            push(start, start / shape.layer);
            while (!held) {
                while (lowest < shape.z && byHeight[static_cast<std::size_t>(lowest)].empty()) ++lowest;
                if (lowest == shape.z) break;
                auto& level = byHeight[static_cast<std::size_t>(lowest)];
                const int cell = level.back();
                level.pop_back();
                shape.Neighbours(cell, [&](int n, int nz) {
                    if (held || !Active(grid, n)) return;
                    const std::uint32_t l = label[static_cast<std::size_t>(n)];
                    if (l == id) return;
                    // An earlier flood of this search stopped here: it was held, and so is this part
                    // (a flood that ran out covered its whole part, which this one cannot touch).
                    if (ofThisSearch(l))
                        held = true;
                    else
                        push(n, nz);
                });
            }
            for (auto& level : byHeight) level.clear();
            if (!held) floods.emplace_back(id, std::move(cells));
        }
        for (auto& [id, cells] : floods) islands.push_back(MakeIsland(shape, cells, label, id));
    } else {
        const int half = activeCells / 2;
        bool mainFound = false;
        std::int64_t covered = 0;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const int start = starts[k];
            if (ofThisSearch(label[static_cast<std::size_t>(start)])) continue;
            const std::uint32_t id = first + static_cast<std::uint32_t>(k);
            std::vector<int> cells;
            bool held = false;
            stack.clear();
            label[static_cast<std::size_t>(start)] = id;
            cells.push_back(start);
            stack.push_back(start);
            held = static_cast<int>(cells.size()) > half;
            while (!held && !stack.empty()) {
                const int cell = stack.back();
                stack.pop_back();
                shape.Neighbours(cell, [&](int n, int) {
                    if (held || !Active(grid, n)) return;
                    const std::uint32_t l = label[static_cast<std::size_t>(n)];
                    if (l == id) return;
                    if (ofThisSearch(l)) {
                        held = true; // the part an earlier flood found to be the largest
                        return;
                    }
                    label[static_cast<std::size_t>(n)] = id;
                    cells.push_back(n);
                    stack.push_back(n);
                    if (static_cast<int>(cells.size()) > half) held = true;
                });
            }
            if (held) {
                mainFound = true;
                continue;
            }
            covered += static_cast<std::int64_t>(cells.size());
            floods.emplace_back(id, std::move(cells));
        }
        if (!mainFound) {
            // No part holds more than half: the largest one stays, which the floods can name only
            // when they covered every active cell.
            if (covered != activeCells) return SearchWhole(grid, support, removedCells);
            auto largest = floods.begin();
            for (auto it = floods.begin(); it != floods.end(); ++it)
                if (it->second.size() > largest->second.size() ||
                    (it->second.size() == largest->second.size() &&
                     *std::min_element(it->second.begin(), it->second.end()) <
                         *std::min_element(largest->second.begin(), largest->second.end())))
                    largest = it;
            floods.erase(largest);
        }
        for (auto& [id, cells] : floods) islands.push_back(MakeIsland(shape, cells, label, id));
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
