/*
 * Checks which fragments are picked as nearest to a point, and that the job buffers used for it
 * are freed. A FragmentBuilder takes the candidates, a count and the point; GetFragments returns
 * indices into the candidate list, and Dispose gives the buffers back. Each builder test compares
 * the live job allocations with a count taken at its start. The last test covers the sphere
 * containment check on its own.
 */
#include "engine/jobs/NativeContainers.h"
#include "tests/support/EngineHarness.h"
#include "voxel/fragments/FragmentBuilder.h"
#include "voxel/fragments/SimpleSphere.h"

#include <gtest/gtest.h>

namespace {

using Trelvik::FragmentBuilder;

/// Candidates on the x axis at the given distances from the origin.
class FragmentBuilderTest : public ::testing::Test {
protected:
    // Earlier objects stay in the scene when this is called again, which does no harm because the
    // builder sees only the list it is given.
    std::vector<engine::Transform*> At(std::initializer_list<float> distances) {
        std::vector<engine::Transform*> out;
        for (float d : distances) {
            auto& go = h.Create("Fragment");
            go.transform().SetPosition({d, 0, 0});
            out.push_back(&go.transform());
        }
        return out;
    }
    testing_support::EngineHarness h;
};

TEST_F(FragmentBuilderTest, KeepsTheNearestInOrderWithTiesByIndex) {
    const long before = engine::JobAllocations::LiveTotal();
    struct Case {
        std::initializer_list<float> distances;
        int count;
        std::vector<int> expected;
    };
    // In the first case indices 1 and 3 tie at distance 1 and keep index order, then index 4
    // follows at distance 2. With fewer candidates than asked for, the rest is filled with -1.
    const Case cases[] = {
        {{4, 1, 3, 1, 2}, 3, {1, 3, 4}},
        {{5, 2}, 4, {1, 0, -1, -1}},
        {{}, 3, {-1, -1, -1}},
        {{1, 2, 3}, 1, {0}},
        {{9, 8, 7, 6}, 2, {3, 2}},
    };
    for (const Case& c : cases) {
        auto candidates = At(c.distances);
        FragmentBuilder selection(candidates, c.count, {0, 0, 0});
        EXPECT_EQ(selection.GetFragments(), c.expected);
        selection.Dispose();
        selection.Dispose();
        selection.Dispose(); // a second call finds nothing to free
        EXPECT_EQ(engine::JobAllocations::LiveTotal(), before);
    }
}

TEST_F(FragmentBuilderTest, DisposeWithoutResultFreesBothBuffersOnce) {
    const long before = engine::JobAllocations::LiveTotal();
    auto candidates = At({1, 2, 3});
    {
        FragmentBuilder selection(candidates, 2, {0, 0, 0});
        // Both buffers exist from construction on, before any result has been asked for.
        EXPECT_EQ(engine::JobAllocations::Live(engine::Allocator::Persistent) - before, 2);
        selection.Dispose();
        selection.Dispose(); // a second call finds nothing to free
        EXPECT_EQ(engine::JobAllocations::LiveTotal(), before);
        EXPECT_EQ(selection.GetFragments(), (std::vector<int>{-1, -1})) << "nothing left to read";
    }
    { FragmentBuilder dropped(candidates, 2, {0, 0, 0}); } // the destructor disposes
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), before);
}

TEST(SimpleSphere, SurfaceCountsAsInside) {
    Trelvik::SimpleSphere sphere({1, 2, 3}, 2.0f);
    // The point lies exactly 2 from the centre along x, equal to the radius. A sphere of radius 0
    // still contains its own centre.
    EXPECT_TRUE(sphere.IsInsideSphere({3, 2, 3}));
    EXPECT_FALSE(sphere.IsInsideSphere({3.01f, 2, 3}));
    Trelvik::SimpleSphere point({1, 1, 1}, 0.0f);
    EXPECT_TRUE(point.IsInsideSphere({1, 1, 1}));
    EXPECT_FALSE(point.IsInsideSphere({1, 1, 1.001f}));
}

} // namespace
