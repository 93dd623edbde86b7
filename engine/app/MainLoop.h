#pragma once
// The main loop: runs World::Frame until the game asks to quit, the frame budget is reached or the
// user presses Ctrl-C, then runs the quit hooks. Headless runs use a fixed frame time so that tests
// and bots are repeatable; windowed runs use the real clock.
//
//   engine::MainLoop loop({.frames = 120, .fixedFrameTime = 1.0 / 60.0});
//   loop.Run(world);
#include <optional>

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
    explicit MainLoop(MainLoopSettings settings) : settings(settings) {}
    /// Runs frames and then World::NotifyQuit. Returns the number of frames run.
    long Run(World& world);

private:
    MainLoopSettings settings;
};

} // namespace engine
