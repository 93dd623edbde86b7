/*
 * Checks the grid searches that destruction relies on: the nearest active cell within a limit, a
 * random active face neighbour, and the smallest corner of a voxel list. Small hand-made grids pin
 * down the edge cases, and random grids compare the nearest-cell search with a plain full scan.
 * The searches return a flat cell index, or -1 when nothing qualifies, so the results are compared
 * with GridIndex::To1D.
 */
#include "engine/core/Random.h"
#include "tests/voxel/destruction/NearestVoxelReference.h"
#include "voxel/destruction/GridQueries.h"
#include "voxel/grid/GridIndex.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Trelvik::GridIndex;
using Trelvik::GridQueries;
using Trelvik::VoxelArray;
using Trelvik::VoxelData;

// Starts with no active cell and switches on the listed ones. The listed cells must lie inside the
// size, as the index is not checked here.
VoxelData Grid(glm::ivec3 size, std::initializer_list<glm::ivec3> active = {}) {
    VoxelData grid(size, VoxelArray(static_cast<std::size_t>(size.x * size.y * size.z)));
    for (glm::ivec3 c : active) grid.Blocks[static_cast<std::size_t>(GridIndex::To1D(c, size))].active = true;
    return grid;
}

TEST(GridQueries, NearestVoxelEdgeCases) {
    // Empty grid; the only cell 32 cells away (squared 1024, beyond the 999 start); negative limit.
    EXPECT_EQ(GridQueries::NearestActiveCell(Grid({4, 4, 4}), {1, 1, 1}, 100.0f), -1);
    VoxelData far = Grid({40, 1, 1}, {{32, 0, 0}});
    EXPECT_EQ(GridQueries::NearestActiveCell(far, {0, 0, 0}, 100.0f), -1);
    EXPECT_EQ(GridQueries::NearestActiveCell(far, {1, 0, 0}, 100.0f), GridIndex::To1D(glm::ivec3(32, 0, 0), far.Size))
        << "31 cells away: squared 961 beats 999";
    VoxelData pair = Grid({5, 1, 1}, {{1, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(GridQueries::NearestActiveCell(pair, {2, 0, 0}, 10.0f), 1) << "a tie goes to the lower index";
    EXPECT_EQ(GridQueries::NearestActiveCell(pair, {2, 0, 0}, -2.0f), -1);
    EXPECT_EQ(GridQueries::NearestActiveCell(pair, {2, 0, 0}, 0.99f), -1) << "nearest lies beyond the limit";
    EXPECT_EQ(GridQueries::NearestActiveCell(pair, {2, 0, 0}, 1.0f), 1) << "exactly at the limit is found";
    // From (-5, 3, 7) cell 1 lies at a squared distance of 36 + 9 + 49 = 94 and cell 3 at 122, so
    // the nearer one wins although both are outside the point's row.
    EXPECT_EQ(GridQueries::NearestActiveCell(pair, {-5, 3, 7}, 100.0f), 1) << "a point outside the grid";
}

TEST(GridQueries, NearestVoxelMatchesTheFullScanOnRandomGridsAndPoints) {
    // The fixed seed repeats the same grids and points in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        glm::ivec3 size(1 + rng() % 24, 1 + rng() % 24, 1 + rng() % 24);
        VoxelData grid = Grid(size);
        const float fill = std::uniform_real_distribution<float>(0.0f, 0.2f)(rng);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // At most about a fifth of the cells are active, which leaves wide gaps to search across.
        // Grids that end up empty are welcome, as both sides must then say -1.
        for (auto& cell : grid.Blocks) cell.active = unit(rng) < fill;
        for (int q = 0; q < 40; ++q) {
            // Whole and half coordinates make exact ties; some points lie outside the grid.
            auto coordinate = [&](int n) {
                float v = std::uniform_real_distribution<float>(-4.0f, n + 4.0f)(rng);
                return (q % 3 == 0) ? std::round(v * 2.0f) * 0.5f : v;
            };
            glm::vec3 point(coordinate(size.x), coordinate(size.y), coordinate(size.z));
            // A negative limit must find nothing, and 0 finds just a cell exactly at the point.
            // With 40 the start value of 999 can be the tighter bound, since its root is about
            // 31.6.
            const float limits[] = {-1.0f, 0.0f, 1.5f, 4.0f, 10.0f, 40.0f};
            for (float limit : limits)
                ASSERT_EQ(GridQueries::NearestActiveCell(grid, point, limit),
                          testing_support::NearestVoxelFullScan(grid, point, limit))
                    << "size " << size.x << "x" << size.y << "x" << size.z << " point " << point.x << ","
                    << point.y << "," << point.z << " limit " << limit;
        }
    }
}

// Three of the corner's six neighbours lie outside the grid and two are inactive, so a search that
// stopped early or tried one face twice would miss the remaining one for some seed.
TEST(GridQueries, RandomNeighbourTriesEveryFaceOnce) {
    // A corner cell whose only active neighbour lies in -x is found from every random start.
    VoxelData grid = Grid({3, 3, 3}, {{2, 2, 2}, {1, 2, 2}});
    const int corner = GridIndex::To1D(glm::ivec3(2, 2, 2), grid.Size);
    for (std::uint32_t seed = 0; seed < 24; ++seed) {
        engine::Random::InitState(seed);
        EXPECT_EQ(GridQueries::RandomActiveNeighbour(grid, grid.Size, corner), GridIndex::To1D(glm::ivec3(1, 2, 2), grid.Size));
    }
    VoxelData lone = Grid({3, 3, 3}, {{1, 1, 1}, {0, 0, 0}});
    EXPECT_EQ(GridQueries::RandomActiveNeighbour(lone, lone.Size, GridIndex::To1D(glm::ivec3(1, 1, 1), lone.Size)), -1)
        << "a diagonal cell is no face neighbour";
}

TEST(GridQueries, MinPositionIsComponentwise) {
    std::vector<Pelmaro::Voxel> one{{{5, 7, 2}, {1, 1, 1, 1}}};
    EXPECT_EQ(GridQueries::MinPosition(one), glm::vec3(5, 7, 2));
    // The result mixes two voxels, x and z from the second and y from the third. No voxel sits at
    // (3, 0, 2), so picking a single smallest voxel would fail.
    std::vector<Pelmaro::Voxel> many{{{5, 1, 9}, {}}, {{3, 4, 2}, {}}, {{4, 0, 6}, {}}};
    EXPECT_EQ(GridQueries::MinPosition(many), glm::vec3(3, 0, 2));
}

} // namespace
