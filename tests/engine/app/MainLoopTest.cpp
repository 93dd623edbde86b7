#include "engine/app/MainLoop.h"

#include "engine/core/Component.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

/// Sends the process `signals` SIGTERMs from inside its first frame, then runs on.
struct SignalSender : engine::Component {
    int signals = 1;
    void Update() override {
        for (int i = 0; i < signals; ++i) std::raise(SIGTERM);
        signals = 0;
    }
};

long RunWithSignals(int signals) {
    testing_support::EngineHarness h;
    h.Create("Sender").AddComponent<SignalSender>().signals = signals;
    engine::MainLoop loop({.frames = 1000, .fixedFrameTime = 1.0 / 60.0});
    return loop.Run(h.world());
}

TEST(MainLoop, OneSigtermQuitsAtTheEndOfTheFrame) {
    EXPECT_EQ(RunWithSignals(1), 1);
}

TEST(MainLoop, StepDrivenByAHostRunsTheBudgetThenEndsAndFinishRunsTheQuitHooksOnce) {
    // The way a host that owns the loop (a browser page) drives it: one Step per display frame.
    testing_support::EngineHarness h;
    int quits = 0;
    h.world().AddQuitHook([&] { ++quits; });
    engine::MainLoop loop({.frames = 3, .fixedFrameTime = 1.0 / 60.0});
    int steps = 0;
    while (loop.Step(h.world())) ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(loop.Step(h.world())) << "a finished run stays finished";
    EXPECT_EQ(loop.FramesRun(), 3);
    loop.Finish(h.world(), false);
    EXPECT_EQ(quits, 1);

    engine::MainLoop quitting({.frames = -1, .fixedFrameTime = 1.0 / 60.0});
    h.world().RequestQuit();
    EXPECT_FALSE(quitting.Step(h.world())) << "a quit asked for ends the run before the next frame";
}

TEST(MainLoopDeathTest, ASecondSigtermEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunWithSignals(2);
            std::exit(0); // reached only when the second signal was ignored
        },
        testing::KilledBySignal(SIGTERM), "");
}

} // namespace
