// The --stats figures: percentiles over the frames after start-up, and the worst frame's sections.
#include "engine/app/FrameStats.h"
#include "engine/profile/FrameProfile.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameStats, PercentilesLeaveOutStartUpAndTheWorstFrameKeepsItsSections) {
    // Recording receives just a frame number and a duration in seconds. Section times travel
    // through the profiler's shared state, so they have to be added before Record is called for
    // their frame.
    engine::FrameProfile::SetEnabled(true);
    engine::FrameStats stats(2);
    stats.Record(0, 0.5); // start-up: not in the percentiles
    stats.Record(1, 0.4);
    for (int i = 2; i < 102; ++i) {
        engine::FrameProfile::BeginFrame();
        if (i == 50) {
            engine::FrameProfile::Add("physics step", 0.020);
            engine::FrameProfile::Add("destruction run", 0.004);
            engine::FrameProfile::Add("physics step", 0.010);
        }
        // Frames 2 to 101 take 1 to 100 ms, except that frame 50 takes 40 ms instead of 49. In
        // sorted order 40 appears twice and 49 is missing, so the 50th value is still 50 ms and
        // the 99th is 99 ms.
        stats.Record(i, i == 50 ? 0.040 : 0.001 * (i - 1));
    }
    engine::FrameProfile::SetEnabled(false);
    // To the 0.01 ms step above the frame's time.
    EXPECT_NEAR(stats.Percentile(0.5), 0.050, 1.01e-5);
    EXPECT_NEAR(stats.Percentile(0.99), 0.099, 1.01e-5);
    EXPECT_DOUBLE_EQ(stats.Percentile(1.0), 0.100) << "never above the slowest frame";
    const std::string report = stats.Report();
    EXPECT_NE(report.find("after 2 start-up frames, 100 frames"), std::string::npos) << report;
    EXPECT_NE(report.find("max 100.00\n"), std::string::npos) << report;
    // Start-up frames are reported apart: frame 0 at 0.5 s beats frame 1 at 0.4 s, and neither
    // affects the maximum of 100 ms.
    EXPECT_NE(report.find("stats: slowest start-up frame: frame 0, 500.00 ms"), std::string::npos) << report;

    // A frame slower than the histogram's range still counts, at the slowest frame's time.
    engine::FrameStats slow(0);
    slow.Record(0, 0.001);
    slow.Record(1, 3.0);
    EXPECT_DOUBLE_EQ(slow.Percentile(1.0), 3.0);
    // With two frames, the median is the first in sorted order, so the 3 s frame does not pull it
    // up.
    EXPECT_NEAR(slow.Percentile(0.5), 0.001, 1.01e-5);

    engine::FrameStats spike(0);
    engine::FrameProfile::SetEnabled(true);
    // Times added under one name are summed, so the two physics entries appear as 20 + 10 = 30 ms
    // on a single report entry.
    engine::FrameProfile::Add("physics step", 0.020);
    engine::FrameProfile::Add("destruction run", 0.004);
    engine::FrameProfile::Add("physics step", 0.010);
    spike.Record(0, 0.040);
    engine::FrameProfile::SetEnabled(false);
    EXPECT_NE(spike.Report().find("stats: worst frame: frame 0, 40.00 ms: physics step 30.00 ms, destruction run 4.00 ms, other 10.00 ms"),
              std::string::npos)
        << spike.Report();
}

TEST(FrameStats, GameSideLeavesOutRenderAndPresentOnly) {
    engine::FrameProfile::SetEnabled(true);
    engine::FrameStats stats(0);
    for (int i = 0; i < 100; ++i) {
        engine::FrameProfile::BeginFrame();
        engine::FrameProfile::Add("update", 0.002);
        engine::FrameProfile::Add("mesh rebuild", 0.001); // inside a phase: stays on the game side
        engine::FrameProfile::Add("render", i == 7 ? 0.050 : 0.010);
        engine::FrameProfile::Add("present", 0.004);
        stats.Record(i, (i == 7 ? 0.050 : 0.010) + 0.004 + (i == 3 ? 0.030 : 0.003));
    }
    engine::FrameProfile::SetEnabled(false);
    // Frame 3 (slow game side) is the 99th of the sorted frames, frame 7 (slow drawing) the 100th.
    EXPECT_NEAR(stats.Percentile(0.99), 0.044, 1.01e-5);
    EXPECT_NEAR(stats.GameSidePercentile(0.99), 0.003, 1.01e-5);
    EXPECT_NEAR(stats.GameSidePercentile(1.0), 0.030, 1e-9);
    const std::string report = stats.Report();
    const auto line = report.find("stats: game side (frame less render and present): ms p50 ");
    ASSERT_NE(line, std::string::npos) << report;
    EXPECT_EQ(report.substr(report.find(" max ", line), 11), " max 30.00\n") << report;
}

TEST(FrameStats, ProfileScopesCostNothingWhenOff) {
    engine::FrameProfile::SetEnabled(false);
    { engine::FrameProfile::Scope scope("render"); }
    // A scope that opens and closes while profiling is off must leave no section behind.
    EXPECT_TRUE(engine::FrameProfile::Sections().empty());
}

} // namespace
