#pragma once
// The main loop: runs World::Frame until the game asks to quit, the frame budget is reached or the
// user presses Ctrl-C, then runs the quit hooks. Headless runs use a fixed frame time so that tests
// and bots are repeatable; windowed runs use the real clock. The platform layer drives the frames
// (engine::platform::RunFrames): natively a loop on this thread, in a browser the page's frames.
//
//   engine::MainLoop loop({.frames = 120, .fixedFrameTime = 1.0 / 60.0});
//   loop.Run(world);
#include <functional>
#include <optional>

#include "engine/app/FrameStats.h"

namespace engine {

class World;

struct MainLoopSettings {
    long frames = -1;                     ///< -1: until quit
    std::optional<double> fixedFrameTime; ///< seconds per frame; unset: measured
    bool stats = false;                   ///< profile the frames and print their figures at the end
    long startupFrames = 30;              ///< with stats: frames counted apart as the start-up
};

class MainLoop {
public:
    explicit MainLoop(MainLoopSettings settings) : settings(settings), stats(settings.startupFrames) {}
    /// Runs frames through the platform's driver and then World::NotifyQuit. Returns the number of
    /// frames run. Where the platform's driver does not block (engine::platform::RunFramesBlocks),
    /// it returns at once: the loop and the world must then outlive the run.
    long Run(World& world);

    /// One frame: false once the run is over (quit asked for, or the frame budget reached), in which
    /// case no frame ran. The first call starts the run.
    bool Step(World& world);
    /// Ends the run: prints the figures when asked and runs the quit hooks. Called once.
    void Finish(World& world, bool interrupted);

    long FramesRun() const { return frames; }

    /// Runs at the very end of Finish: the run's own closing lines where Run did not wait for it.
    void SetAfterFinish(std::function<void()> hook) { afterFinish = std::move(hook); }

private:
    std::function<void()> afterFinish;
    MainLoopSettings settings;
    FrameStats stats;
    long frames = 0;
    bool started = false;
    double lastFrameStart = 0.0;
};

} // namespace engine
