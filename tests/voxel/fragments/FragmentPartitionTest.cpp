// The carving of a grid into sphere fragments: the same fragments, in the same order, as the plain
// two-scans-per-fragment carving, on grids of every shape; the seed rule; radius 0 and the count limit.
#include "tests/voxel/fragments/ReferencePartition.h"
#include "voxel/fragments/FragmentPartition.h"
#include "voxel/fragments/FragmentSeeds.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Trelvik::FragmentPartition;
using Trelvik::VoxelData;

// Cells are filled with x running fastest, then y, then z, the order of the grid index. The
// callback is asked in that same order, once per cell, which matters when it draws random numbers.
VoxelData Grid(glm::ivec3 size, const std::function<bool(int, int, int)>& active) {
    // The cast comes first so that the whole product is computed in the wider type.
    Trelvik::VoxelArray cells(static_cast<std::size_t>(size.x) * size.y * size.z);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                cells[static_cast<std::size_t>(x + size.x * (y + size.y * z))] =
                    Trelvik::Voxel(glm::vec4(200, 100, 50, 255), active(x, y, z));
    return VoxelData(size, cells);
}

// Each call advances the caller's generator by the cells it fills, so adding or moving a call
// changes all later grids. The fixed seeds in the tests make a failure repeatable.
VoxelData RandomGrid(glm::ivec3 size, double density, std::mt19937& rng) {
    std::bernoulli_distribution on(density);
    return Grid(size, [&](int, int, int) { return on(rng); });
}

TEST(FragmentPartition, MatchesThePlainCarvingOnRandomGrids) {
    std::mt19937 rng(1234);
    // Besides ordinary ranges the table holds long thin grids, a nearly empty one, a completely
    // full one with radius 0, a minimum above the maximum (5 and 2) and a negative minimum. In
    // each case the expected result is whatever the reference gives.
    struct Shape {
        glm::ivec3 size;
        double density;
        float radiusMin, radiusMax;
    } shapes[] = {
        {{9, 7, 5}, 0.5, 0.0f, 1.5f},    {{16, 16, 16}, 0.9, 2.0f, 5.0f}, {{70, 3, 4}, 0.3, 1.0f, 3.0f},
        {{1, 1, 40}, 0.7, 0.0f, 2.0f},   {{13, 31, 6}, 0.05, 2.0f, 5.0f}, {{5, 5, 5}, 1.0, 0.0f, 0.0f},
        {{130, 2, 2}, 0.8, 0.5f, 20.0f}, {{8, 9, 10}, 0.6, 5.0f, 2.0f},  {{12, 12, 12}, 0.4, -3.0f, 1.0f},
    };
    for (const auto& shape : shapes) {
        for (int trial = 0; trial < 3; ++trial) {
            SCOPED_TRACE(testing::Message() << shape.size.x << "x" << shape.size.y << "x" << shape.size.z
                                            << " density " << shape.density << " trial " << trial);
            VoxelData grid = RandomGrid(shape.size, shape.density, rng);
            // Copied before either carving runs, so the last check covers both of them.
            const auto before = grid.Blocks.Clone();
            const std::uint32_t seed = rng();
            engine::Random::InitState(seed);
            auto want = reference::Partition(grid, shape.radiusMin, shape.radiusMax);
            // Seeded again with the same value, because both carvings draw from the shared
            // engine::Random. They match only if they take the same draws in the same order.
            engine::Random::InitState(seed);
            auto got = FragmentPartition::Compute(grid, shape.radiusMin, shape.radiusMax);
            EXPECT_EQ(got.fragments, want.fragments);
            EXPECT_EQ(got.countLimitReached, want.countLimitReached);
            for (std::size_t i = 0; i < grid.Blocks.size(); ++i)
                ASSERT_EQ(grid.Blocks[i].active, before[i].active) << "the grid itself is left alone";
        }
    }
}

TEST(FragmentPartition, SeedChoiceFollowsTheLowerOnAnyAxisRule) {
    // The only cells at (3, 0, 0) and (0, 2, 0): the second is lower in x and becomes the seed.
    VoxelData pair = Grid({4, 3, 1}, [](int x, int y, int) { return (x == 3 && y == 0) || (x == 0 && y == 2); });
    // In a grid 4 wide, (0, 2, 0) has index 8 and (3, 0, 0) has index 3. Taking the first active
    // cell in index order would therefore give 3, not 8.
    EXPECT_EQ(Trelvik::FragmentSeeds(pair).GetNext(), 0 + 4 * 2);
    EXPECT_EQ(reference::GetNext(pair), 8);

    // Every removal changes the choice the way the plain walk over every cell does.
    std::mt19937 rng(99);
    for (glm::ivec3 size : {glm::ivec3(7, 6, 5), glm::ivec3(65, 4, 3), glm::ivec3(3, 17, 9)}) {
        VoxelData grid = RandomGrid(size, 0.35, rng);
        // Built once and then kept up to date through Remove, while the reference walks the grid
        // afresh each time.
        Trelvik::FragmentSeeds seeds(grid);
        std::vector<int> active;
        for (int i = 0; i < grid.Blocks.Length(); ++i)
            if (grid.Blocks[static_cast<std::size_t>(i)].active) active.push_back(i);
        // Carving would take cells in clusters around a seed; a shuffled order also leaves
        // scattered gaps.
        std::shuffle(active.begin(), active.end(), rng);
        for (int index : active) {
            ASSERT_EQ(seeds.GetNext(), reference::GetNext(grid));
            // Both sides must lose the same cell, here and in the grid on the next line, or the
            // following comparison has no meaning.
            seeds.Remove(glm::ivec3(Trelvik::GridIndex::To3D(index, size.x, size.y)));
            grid.Blocks[static_cast<std::size_t>(index)].active = false;
        }
        // With the last cell removed there is no seed left, which is reported as -1.
        EXPECT_EQ(seeds.GetNext(), -1);
        EXPECT_EQ(seeds.WaitingCount(), 0);
    }
}

TEST(FragmentPartition, RadiusZeroMakesOneFragmentPerCellUntilTheGridIsFull) {
    VoxelData sparse = Grid({4, 4, 4}, [](int x, int y, int z) { return (x + y + z) % 3 == 0; });
    int active = 0;
    for (const auto& cell : sparse.Blocks) active += cell.active;
    auto cells = FragmentPartition::Compute(sparse, 0.0f, 0.0f);
    EXPECT_FALSE(cells.countLimitReached);
    // Radius 0 reaches no cell but the seed, so there are as many fragments as active cells. That
    // stays below the 64 cells of the grid, and the limit is not met.
    ASSERT_EQ(static_cast<int>(cells.fragments.size()), active);
    for (const auto& fragment : cells.fragments) EXPECT_EQ(fragment.size(), 1u);

    // All 27 cells are active and each becomes a fragment, so the count reaches the number of
    // cells.
    auto full = FragmentPartition::Compute(Grid({3, 3, 3}, [](int, int, int) { return true; }), 0.0f, 0.0f);
    EXPECT_TRUE(full.countLimitReached) << "as many fragments as the grid has cells";

    // With no cells the limit is 0 and is met before the first fragment.
    EXPECT_TRUE(FragmentPartition::Compute(VoxelData({0, 0, 0}, Trelvik::VoxelArray()), 2, 5).countLimitReached)
        << "a grid without cells";
    // Cells exist but none is active, so there is no seed: an empty result, and the limit of 27 is
    // not reached.
    auto none = FragmentPartition::Compute(Grid({3, 3, 3}, [](int, int, int) { return false; }), 2, 5);
    EXPECT_FALSE(none.countLimitReached);
    EXPECT_TRUE(none.fragments.empty());
}

TEST(FragmentPartition, ProgressReachesEveryActiveCell) {
    std::mt19937 rng(5);
    VoxelData grid = RandomGrid({40, 40, 40}, 0.5, rng);
    // Start below 0, so a first report of nothing assigned yet is accepted.
    std::int64_t lastAssigned = -1, lastTotal = -1;
    int calls = 0;
    FragmentPartition::Compute(grid, 0.0f, 1.0f, [&](std::int64_t assigned, std::int64_t total) {
        EXPECT_GE(assigned, lastAssigned);
        lastAssigned = assigned;
        lastTotal = total;
        ++calls;
    });
    // Progress has to be reported along the way; a single call at the end would satisfy the other
    // checks.
    EXPECT_GT(calls, 1);
    // The last report must equal the total, or a progress display would stop short of the end.
    EXPECT_EQ(lastAssigned, lastTotal);
}

} // namespace
