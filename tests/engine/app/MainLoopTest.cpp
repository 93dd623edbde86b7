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
