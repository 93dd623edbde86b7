#include "engine/jobs/Jobs.h"
#include "engine/jobs/ResultLanding.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace engine;

// Appends without any lock, so it is only fit for Schedule, where one worker runs the indices in
// turn.
struct OrderJob {
    NativeList<int> order;
    void Execute(int index) { order.Add(index); }
};

TEST(JobsTest, ScheduleRunsIndicesInAscendingOrderOnOneWorker) {
    // The list starts with room for 4 and grows to 1000 inside the job. The job holds a copy, yet
    // the growth must be visible through this one.
    NativeList<int> order(Allocator::TempJob, 4);
    auto handle = jobs::Schedule(OrderJob{order}, 1000);
    handle.Complete();
    ASSERT_EQ(order.Length(), 1000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
    order.Dispose();
}

TEST(JobsTest, ScheduleParallelCoversEveryIndexExactlyOnce) {
    for (int batch : {1, 7, 64, 5000}) {
        std::vector<std::atomic<int>> hits(4099);
        auto handle = jobs::ScheduleParallel(
            [counts = hits.data()](int i) { counts[i].fetch_add(1, std::memory_order_relaxed); }, 4099,
            batch);
        handle.Complete();
        for (int i = 0; i < 4099; ++i) ASSERT_EQ(hits[i].load(), 1) << "index " << i << " batch " << batch;
    }
}

TEST(JobsTest, IsCompletedNeverWaitsAndCompleteDoes) {
    std::atomic<bool> release{false};
    auto handle = jobs::Schedule(
        [&](int) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        1);
    auto before = std::chrono::steady_clock::now();
    bool done = handle.IsCompleted();
    auto elapsed = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(done);
    EXPECT_LT(elapsed, std::chrono::milliseconds(100));
    // Must come before Complete: the job loops until it sees this flag, so waiting first would
    // never end.
    release = true;
    handle.Complete();
    EXPECT_TRUE(handle.IsCompleted());
    handle.Complete(); // a second Complete is harmless
}

TEST(JobsTest, CompleteFinishesEvenWithOneWorkerBusy) {
    jobs::SetWorkerLimit(1);
    std::atomic<bool> release{false};
    auto blocker = jobs::Schedule(
        [&](int) {
            while (!release.load()) std::this_thread::yield();
        },
        1);
    std::atomic<int> ran{0};
    auto second = jobs::ScheduleParallel([&](int) { ran++; }, 100, 10);
    // The blocker is released only after this returns. If Complete merely waited for a worker, the
    // test would hang here.
    second.Complete(); // the calling thread helps while the only worker is busy
    EXPECT_EQ(ran.load(), 100);
    release = true;
    blocker.Complete();
    jobs::SetWorkerLimit(0);
}

TEST(JobsTest, DisposeIsSafeTwiceAndOnEveryCopyAndCountersReturnToZero) {
    // Taken before the first allocation, so the last check compares against whatever was already
    // live.
    long before = JobAllocations::LiveTotal();
    NativeArray<float> a(16, Allocator::Persistent);
    NativeList<int> l(Allocator::Temp);
    for (int i = 0; i < 100; ++i) l.Add(i);
    EXPECT_EQ(JobAllocations::Live(Allocator::Persistent), 1);
    EXPECT_EQ(a[3], 0.0f) << "arrays start zero-filled";
    NativeArray<float> copy = a;
    copy[3] = 2.0f;
    EXPECT_EQ(a[3], 2.0f) << "copies share the block";
    a.Dispose();
    a.Dispose();
    // The block is already gone through a; disposing the copy must neither free it again nor count
    // it twice.
    copy.Dispose();
    EXPECT_FALSE(copy.IsCreated());
    EXPECT_EQ(l.Length(), 100);
    l.Dispose();
    l.Dispose();
    EXPECT_EQ(JobAllocations::LiveTotal(), before);
}

TEST(JobsTest, ScratchIsZeroedAndReusedAcrossExecutions) {
    NativeArray<int> ok(64, Allocator::TempJob);
    auto handle = jobs::ScheduleParallel(
        [ok](int i) {
            auto span = JobScratch::Allocate<int>(1000);
            bool zero = true;
            for (int v : span) zero &= v == 0;
            // Fills the span with a value that is never zero, so a later index that gets the same
            // memory uncleared would be noticed.
            for (int& v : span) v = i + 1;
            auto more = JobScratch::Allocate<double>(100000); // beyond one chunk
            more[99999] = 1.0;
            // Each index writes only its own slot, so no atomic is needed.
            ok[i] = zero ? 1 : 0;
        },
        64, 1);
    handle.Complete();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(ok[i], 1) << i;
    ok.Dispose();
}

// A job that waits for jobs of its own may run their batches on its own thread meanwhile (the
// inline backend always does): their scratch is handed back at their end, and what the waiting
// job took before stays its own, also when a nested batch needed a new chunk.
TEST(JobsTest, ScratchOfAJobOutlivesTheNestedJobsItWaitsFor) {
    NativeArray<int> intact(4, Allocator::TempJob);
    auto outer = jobs::ScheduleParallel(
        [intact](int i) {
            auto held = JobScratch::Allocate<int>(4096);
            for (int& v : held) v = i + 7;
            auto nested = jobs::ScheduleParallel(
                [](int j) {
                    auto mine = JobScratch::Allocate<int>(4096);
                    for (int& v : mine) v = -j;
                    JobScratch::AllocateForOverwrite<std::byte>(j % 4 == 0 ? (1 << 20) : 64); // a new chunk
                },
                32, 1);
            nested.Complete();
            auto after = JobScratch::Allocate<int>(4096); // must not land on `held`
            for (int& v : after) v = 1;
            bool same = true;
            for (int v : held) same &= v == i + 7;
            intact[i] = same ? 1 : 0;
        },
        4, 1);
    outer.Complete();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(intact[i], 1) << i;
    intact.Dispose();

    // The same on one thread, step by step: a nested execution's rewind keeps the outer's memory.
    const JobScratch::Mark start = JobScratch::Save();
    auto held = JobScratch::Allocate<int>(16);
    for (int& v : held) v = 5;
    const JobScratch::Mark nested = JobScratch::Save();
    JobScratch::AllocateForOverwrite<std::byte>(4 << 20); // beyond the current chunk
    JobScratch::Rewind(nested);
    auto next = JobScratch::Allocate<int>(16);
    EXPECT_TRUE(next.data() >= held.data() + held.size() || next.data() + next.size() <= held.data());
    for (int v : held) EXPECT_EQ(v, 5);
    JobScratch::Rewind(start);
    EXPECT_EQ(JobScratch::Save().used, 0u);
}

TEST(JobsTest, AScratchArenaGrownForOneSceneIsFreedAfterTheSceneChange) {
    // The calling thread's arena stands for a worker's: it frees at its first reset after the change.
    JobScratch::AllocateForOverwrite<std::byte>(8 << 20);
    JobScratch::Reset();
    ASSERT_GE(JobScratch::ReservedBytes(), std::size_t(8 << 20)) << "kept between executions";
    {
        World world;
        world.SetActiveScene(std::make_unique<Scene>("Next"));
    }
    // The scene change alone must not free the arena; the memory goes at the Reset that follows.
    EXPECT_GE(JobScratch::ReservedBytes(), std::size_t(8 << 20)) << "freed only when nothing uses it";
    JobScratch::Reset();
    EXPECT_EQ(JobScratch::ReservedBytes(), 0u);
    JobScratch::Allocate<int>(10);
    JobScratch::Reset();
    EXPECT_GT(JobScratch::ReservedBytes(), 0u) << "and grows again for the next scene's work";
}

TEST(JobsTest, AJobThatThrowsEndsAndItsExceptionReachesTheWaitingThread) {
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one worker");
        std::atomic<int> ran{0};
        auto job = [&ran](int i) {
            ran.fetch_add(1, std::memory_order_relaxed);
            // The count is raised before the throw, so on one worker indices 0 to 3 give 4.
            if (i == 3) throw std::bad_alloc();
        };
        auto handle = parallel ? jobs::ScheduleParallel(job, 10000, 1) : jobs::Schedule(job, 10000);
        EXPECT_THROW(handle.Complete(), std::bad_alloc);
        EXPECT_TRUE(handle.IsCompleted());
        EXPECT_TRUE(handle.Failed());
        EXPECT_THROW(handle.Complete(), std::bad_alloc) << "the failure stays with the handle";
        handle.Wait(); // release paths wait without throwing
        // In the parallel run other workers may have taken further indices before the failure was
        // seen, so no exact count is expected there.
        if (!parallel) {
            EXPECT_EQ(ran.load(), 4) << "the rest of a failed job is skipped";
        }

        // The workers are free for the next job.
        std::atomic<int> next{0};
        auto after = jobs::ScheduleParallel([&next](int) { next.fetch_add(1); }, 500, 7);
        after.Complete();
        EXPECT_EQ(next.load(), 500);
        EXPECT_FALSE(after.Failed());
    }
}

TEST(JobsTest, BlockingWorkLeavesTheComputeWorkersFree) {
    if (std::string_view(jobs::BackendName()) == "inline") GTEST_SKIP() << "no workers on the inline backend";
    jobs::SetWorkerLimit(1);
    std::atomic<bool> release{false};
    auto transfer = jobs::ScheduleBlocking([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::atomic<int> ran{0};
    auto build = jobs::ScheduleParallel([&](int) { ran++; }, 10, 1);
    // Polled as a frame would, never completed here: only a free worker can run it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!build.IsCompleted() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(build.IsCompleted()) << "the only worker was taken by the blocking work";
    EXPECT_FALSE(transfer.IsCompleted());
    release = true;
    build.Complete();
    transfer.Complete();
    EXPECT_EQ(ran.load(), 10);
    jobs::SetWorkerLimit(0);
}

} // namespace

// Real-time play takes a polled result when it is done; a fixed-step run takes it on its landing
// frame whether the worker is done or not (the taker then waits), so the frame never depends on
// the machine's speed.
TEST(JobsTest, ResultsLandWhenDoneInRealTimeAndOnTheirFrameInFixedStepRuns) {
    struct Case {
        int landing;
        bool completed;
        int waited;
        bool lands;
    };
    const Case cases[] = {
        {-1, false, 0, false}, {-1, true, 0, true}, {-1, false, 7, false}, // real time: done or not
        {1, true, 0, false},   {1, false, 1, true}, {1, true, 1, true},    // one frame after the start
        {0, false, 0, true},                                               // in the frame it started
    };
    for (const Case& c : cases) {
        engine::jobs::SetFixedLanding(c.landing);
        EXPECT_EQ(engine::jobs::ResultLands(c.completed, c.waited), c.lands)
            << "landing " << c.landing << ", done " << c.completed << ", waited " << c.waited;
    }
    engine::jobs::SetFixedLanding(-1);
    EXPECT_EQ(engine::jobs::FixedLanding(), -1);
}
