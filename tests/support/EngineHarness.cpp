/*
 * Builds a world with console logging switched off and advances it in fixed steps of dt.
 */
#include "tests/support/EngineHarness.h"

#include <cmath>

namespace testing_support {

EngineHarness::EngineHarness(float frameTime) : dt(frameTime) {
    engine::Log::SetConsoleEnabled(false);
    worldPtr = std::make_unique<engine::World>();
}

EngineHarness::~EngineHarness() {
    // Destroyed first, so whatever the world logs while closing stays off the console too.
    worldPtr.reset();
    engine::Log::SetConsoleEnabled(true);
}

void EngineHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) world().Frame(dt);
}

bool EngineHarness::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        world().Frame(dt);
    }
    return done();
}

void EngineHarness::StepSeconds(float seconds) {
    // The 1e-4 absorbs float rounding, so 0.5 s at 1/60 s runs 30 frames rather than 31.
    Step(static_cast<int>(std::ceil(seconds / dt - 1e-4f)));
}

} // namespace testing_support
