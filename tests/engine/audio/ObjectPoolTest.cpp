/*
 * Checks an object pool by the order in which it runs its four actions and by its counts of active
 * and idle items. The pool hands out consecutive integers, so an item's number shows when it was
 * created. Each action adds a line to a shared list, which the tests clear before the step they
 * want to examine.
 */
#include "engine/core/Log.h"
#include "engine/core/ObjectPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A pool of ints that records every action it runs.
struct RecordingPool {
    // The list and the counter come before the pool so that they exist when it is constructed. The
    // actions capture this, so a RecordingPool must stay at one address while its pool is in use.
    std::vector<std::string> calls;
    int next = 0;
    engine::ObjectPool<int> pool;

    RecordingPool(int capacity, int maxSize)
        : pool(
              [this] {
                  calls.push_back("create " + std::to_string(next));
                  return next++;
              },
              [this](int& i) { calls.push_back("get " + std::to_string(i)); },
              [this](int& i) { calls.push_back("release " + std::to_string(i)); },
              [this](int& i) { calls.push_back("destroy " + std::to_string(i)); }, true, capacity, maxSize) {}
};

TEST(ObjectPool, GrowsBeyondItsCapacityAndKeepsAtMostMaxSizeIdle) {
    RecordingPool p(2, 3);
    std::vector<int> out;
    for (int i = 0; i < 5; ++i) out.push_back(p.pool.Get());
    EXPECT_EQ(p.pool.CountAll(), 5);
    EXPECT_EQ(p.pool.CountActive(), 5);
    EXPECT_EQ(p.pool.CountInactive(), 0);

    // Items 0, 1 and 2 fill the three idle places, so 3 and 4 are destroyed on release. Destroyed
    // items leave the total as well, which drops from 5 to 3.
    for (int item : out) p.pool.Release(item);
    EXPECT_EQ(p.pool.CountInactive(), 3);
    EXPECT_EQ(p.pool.CountAll(), 3);
    EXPECT_EQ(p.pool.CountActive(), 0);
    // The last two released went to the destroy action, after their release action.
    ASSERT_GE(p.calls.size(), 4u);
    EXPECT_EQ(p.calls[p.calls.size() - 4], "release 3");
    EXPECT_EQ(p.calls[p.calls.size() - 3], "destroy 3");
    EXPECT_EQ(p.calls[p.calls.size() - 2], "release 4");
    EXPECT_EQ(p.calls.back(), "destroy 4");

    // Idle items are reused (most recently released first) before anything new is made.
    p.calls.clear();
    EXPECT_EQ(p.pool.Get(), 2);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"get 2"}));
}

TEST(ObjectPool, ReleasingAnIdleItemIsRefusedWithAnError) {
    engine::Log::SetConsoleEnabled(false);
    engine::LogCapture log;
    RecordingPool p(1, 4);
    int item = p.pool.Get();
    EXPECT_TRUE(p.pool.Release(item));
    p.calls.clear();
    EXPECT_FALSE(p.pool.Release(item));
    EXPECT_TRUE(p.calls.empty()) << "a refused release runs no action";
    EXPECT_EQ(p.pool.CountInactive(), 1);
    // The item stays in the pool once, not twice; a second entry would let two callers receive the
    // same item.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "already been released to the pool"), 1);
    engine::Log::SetConsoleEnabled(true);
}

TEST(ObjectPool, ZeroMaxSizeKeepsNothingAndClearDestroysTheIdle) {
    RecordingPool none(0, 0);
    // With no idle places, the item is created, handed out, released and destroyed within this one
    // line.
    none.pool.Release(none.pool.Get());
    EXPECT_EQ(none.pool.CountAll(), 0);
    EXPECT_EQ(none.calls.back(), "destroy 0");

    RecordingPool p(2, 5);
    int a = p.pool.Get();
    int b = p.pool.Get();
    p.pool.Release(a);
    p.pool.Release(b);
    p.calls.clear();
    p.pool.Clear();
    // Clear destroys the oldest idle item first, the reverse of the order in which Get reuses
    // them, and does not run the release action again.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"destroy 0", "destroy 1"}));
    EXPECT_EQ(p.pool.CountAll(), 0);
}

} // namespace
