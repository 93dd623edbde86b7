// The figures --stats prints: percentiles from the frame-time histogram, the scene and exit lines,
// and the engine-object count that the after-teardown line reads.
#include "engine/app/RunStats.h"
#include "engine/core/World.h"
#include "engine/jobs/NativeContainers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string Printed(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), file)) text += buffer;
    return text;
}

TEST(RunStats, PercentilesComeFromTheFrameTimes) {
    engine::RunStats stats(nullptr);
    EXPECT_EQ(stats.PercentileMs(0.5), 0.0);
    for (int i = 0; i < 98; ++i) stats.AddFrame(0.002);
    stats.AddFrame(0.030);
    stats.AddFrame(0.7); // beyond the histogram: counted in its last bucket, max exact
    EXPECT_EQ(stats.Frames(), 100);
    EXPECT_NEAR(stats.PercentileMs(0.5), 2.05, 0.051);
    EXPECT_NEAR(stats.PercentileMs(0.99), 30.05, 0.051);
    EXPECT_DOUBLE_EQ(stats.PercentileMs(1.0), 500.0);
    EXPECT_DOUBLE_EQ(stats.MaxMs(), 700.0);
}

TEST(RunStats, LinesNameTheSceneAndCountWhatLives) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    engine::RunStats stats(out);
    const auto before = engine::Object::LiveCount();
    {
        engine::World world;
        world.AddService(stats.MakeService());
        world.ActiveScene().CreateGameObject("Crate");
        EXPECT_EQ(engine::Object::LiveCount(), before + 2); // the object and its transform
        engine::NativeArray<int> buffer(8, engine::Allocator::TempJob);
        world.SetActiveScene(std::make_unique<engine::Scene>("Level01"));
        world.ActiveScene().CreateGameObject("Tower");
        world.Frame(1.0f / 60.0f);
        world.Frame(1.0f / 60.0f);
        stats.PrintExit(world);
        buffer.Dispose();
    }
    EXPECT_EQ(engine::Object::LiveCount(), before);
    stats.PrintAfterTeardown();
    const std::string text = Printed(out);
    std::fclose(out);
    EXPECT_THAT(text, testing::HasSubstr("stats: scene Level01 at frame 0: objects 1, components 0"));
    EXPECT_THAT(text, testing::ContainsRegex("job buffers 1, rss [0-9.]+ MB, heap in use [0-9.]+ MB"));
    EXPECT_THAT(text, testing::ContainsRegex("stats: exit: frames 2, frame ms p50 [0-9.]+ p99 [0-9.]+ max [0-9.]+; "
                                             "objects 1, components 0, job buffers 1; rss [0-9.]+ MB \\(peak"));
    EXPECT_THAT(text, testing::HasSubstr("stats: after teardown: job buffers 0, engine objects"));
    EXPECT_GT(engine::RunStats::ResidentBytes(), 0);
    EXPECT_GE(engine::RunStats::PeakResidentBytes(), engine::RunStats::ResidentBytes());
    // The heap figure follows what is held, not what the allocator keeps for later. Where the C
    // library does not tell (or a sanitizer's allocator stands in for it) the figure is 0.
    const auto heapBefore = engine::RunStats::HeapInUseBytes();
    if (heapBefore == 0) GTEST_SKIP() << "the allocator gives no heap figure here";
    auto held = std::make_unique<char[]>(8 << 20);
    held[0] = 1;
    char* volatile seen = held.get(); // the block escapes: clang may not leave the allocation out
    (void)seen;
    EXPECT_GE(engine::RunStats::HeapInUseBytes(), heapBefore + (8 << 20));
    held.reset();
    EXPECT_LT(engine::RunStats::HeapInUseBytes(), heapBefore + (1 << 20));
}

} // namespace
