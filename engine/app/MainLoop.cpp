/*
 * Gives the platform layer one callback that runs a frame and one that closes the run. Progress
 * lives in members rather than in a local loop, so it carries over between calls whoever drives
 * them.
 */
#include "engine/app/MainLoop.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/profile/FrameProfile.h"

#include <algorithm>
#include <cstdio>

namespace engine {

long MainLoop::Run(World& world) {
    platform::RunFrames({.step = [this, &world] { return Step(world); },
                         .finished = [this, &world](bool interrupted) { Finish(world, interrupted); }});
    return frames;
}

bool MainLoop::Step(World& world) {
    if (!started) {
        started = true;
        lastFrameStart = platform::NowSeconds();
        if (settings.stats) FrameProfile::SetEnabled(true);
    }
    // Tested before the frame, so a budget of 0 runs none.
    if (world.QuitRequested() || (settings.frames >= 0 && frames >= settings.frames)) return false;
    double dt;
    if (settings.fixedFrameTime) {
        dt = *settings.fixedFrameTime;
    } else {
        const double now = platform::NowSeconds();
        // Caps a long pause: after a 3 s stall the world advances by 0.25 s.
        dt = std::clamp(now - lastFrameStart, 0.0, 0.25);
        lastFrameStart = now;
    }
    if (settings.stats) {
        FrameProfile::BeginFrame();
        // Measures the real cost of the frame, which is independent of `dt` when that is fixed.
        const double start = platform::NowSeconds();
        world.Frame(static_cast<float>(dt));
        stats.Record(frames, platform::NowSeconds() - start);
    } else {
        world.Frame(static_cast<float>(dt));
    }
    ++frames;
    return true;
}

void MainLoop::Finish(World& world, bool interrupted) {
    if (interrupted) Log::Info("Interrupted: quitting");
    if (settings.stats) {
        std::fputs(stats.Report().c_str(), stdout);
        FrameProfile::SetEnabled(false);
    }
    world.NotifyQuit();
    if (afterFinish) afterFinish();
}

} // namespace engine
