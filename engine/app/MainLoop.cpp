/*
 * Drives World::Frame with a fixed or measured time step and, on request, times each frame into a
 * FrameStats. The signal handlers only set a flag that is tested between frames, so a frame under
 * way is finished first. After the loop come the report, NotifyQuit and the return of the previous
 * handlers, in that order.
 */
#include "engine/app/MainLoop.h"

#include "engine/app/FrameStats.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/profile/FrameProfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace engine {

namespace {
// File-wide because a signal handler receives no object. Run clears it on entry, so an earlier
// interrupt does not end a later run.
std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) {
    interrupted = true;
}
} // namespace

long MainLoop::Run(World& world) {
    interrupted = false;
    auto previousInt = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long frames = 0;
    FrameStats stats(settings.startupFrames);
    if (settings.stats) FrameProfile::SetEnabled(true);
    while (!world.QuitRequested() && !interrupted && (settings.frames < 0 || frames < settings.frames)) {
        double dt;
        if (settings.fixedFrameTime) {
            dt = *settings.fixedFrameTime;
        } else {
            auto now = Clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
            // After a 2 s stall the world advances by 0.25 s only; the stats below still record
            // the real duration.
            dt = std::clamp(dt, 0.0, 0.25);
        }
        if (settings.stats) {
            FrameProfile::BeginFrame();
            const auto start = Clock::now();
            world.Frame(static_cast<float>(dt));
            stats.Record(frames, std::chrono::duration<double>(Clock::now() - start).count());
        } else {
            world.Frame(static_cast<float>(dt));
        }
        ++frames;
    }
    if (interrupted) Log::Info("Interrupted: quitting");
    if (settings.stats) {
        std::fputs(stats.Report().c_str(), stdout);
        FrameProfile::SetEnabled(false);
    }
    world.NotifyQuit();

    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return frames;
}

} // namespace engine
