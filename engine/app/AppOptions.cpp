#include "engine/app/AppOptions.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <regex>

namespace engine {

int ParseCommandLine(int argc, char** argv, AppOptions& o) {
    CLI::App app{"Voxel Demolition: orbit the structure, plant bombs, send a piece into the goal zone."};
    app.set_version_flag("--version", "voxel-demolition 0.1");
    app.add_flag("--headless", o.headless, "Run without a window (offscreen rendering)");
    app.add_flag("--no-render", o.noRender, "Run without any rendering (logic only)");
    app.add_option("--frames", o.frames, "Quit after N frames")->check(CLI::PositiveNumber);
    double dt = 0;
    auto* dtOption = app.add_option("--dt", dt, "Fixed frame time in seconds (headless default 1/60)")
                         ->check(CLI::Range(1e-4, 1.0));
    std::uint32_t seed = 0;
    auto* seedOption = app.add_option("--seed", seed, "Seed of the shared random generator");
    app.add_option("--assets", o.assets,
                   "Asset folder or zip to mount (default: assets.zip beside the game)");
    app.add_option("--data-dir", o.dataDir, "Folder of the stored settings");
    app.add_option("--log-level", o.logLevel, "info, warning, error or off")
        ->check(CLI::IsMember({"info", "warning", "warn", "error", "off"}));
    app.add_option("--scene", o.scene, "Start in this scene (default: Boot)");
    std::string size;
    auto* sizeOption = app.add_option("--size", size, "Window or frame size WxH (default 540x960)");
    app.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    app.add_option("--record", o.recordDir, "Write frames as PNG files into this folder");
    app.add_option("--record-every", o.recordEvery, "With --record: every Nth frame")
        ->check(CLI::PositiveNumber);
    app.add_flag("--mute", o.mute, "No sound device");
    app.add_option("--audio-out", o.audioOut, "Render the sound to this WAV file instead of a device");
    app.add_flag("--dump-scene", o.dumpScene, "Print the start-up scene as loaded, then exit");
    app.add_option(
        "--analytics-out", o.analyticsOut,
        "Append the level events to this JSON-lines file (default: analytics.jsonl in the data dir)");
    app.add_option("--hold", o.holds,
                   "Hold the pointer at X,Y (pixels from the bottom left) from frame FIRST to LAST: X,Y,FIRST,LAST "
                   "(repeatable)");
    app.add_flag("--stats", o.stats,
                 "Print frame times (p50/p99/max), live objects, job buffers and memory at each scene change "
                 "and at exit");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e); // prints help, or the error with a hint; 0 for --help
    }
    if (*dtOption) o.dt = dt;
    if (*seedOption) o.seed = seed;
    if (*sizeOption) {
        std::smatch m;
        static const std::regex pattern(R"((\d{2,5})x(\d{2,5}))");
        if (!std::regex_match(size, m, pattern)) {
            std::cerr << "--size: expected WxH, for example 540x960, got \"" << size << "\"\n";
            return 2;
        }
        o.width = std::stoi(m[1]);
        o.height = std::stoi(m[2]);
    }
    return -1;
}

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace engine
