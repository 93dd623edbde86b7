#pragma once
// What the `demolition` command line asks for. Parsed once at start-up; the app hands the parts to
// the services it creates.
//
//   engine::AppOptions options;
//   if (int exit = engine::ParseCommandLine(argc, argv, options); exit >= 0) return exit;
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    bool headless = false;    ///< no window: offscreen rendering
    bool noRender = false;    ///< no GPU work at all
    long frames = -1;         ///< stop after this many frames (-1: run until quit)
    std::optional<double> dt; ///< fixed frame time in seconds (headless default: 1/60)
    std::optional<std::uint32_t> seed;
    /// Folders or zips laid over the packed assets (assets.zip beside the executable), the last
    /// one searched first.
    std::vector<std::string> assets;
    bool listAssets = false; ///< print what is mounted and which mount serves each file, then exit
    std::string dataDir; ///< stored settings folder (default: $XDG_DATA_HOME/voxel-demolition)
    std::string logLevel = "info";
    std::string scene; ///< start-up scene (default: Boot)
    int width = 540;
    int height = 960;
    std::string screenshot; ///< PNG written from the last frame
    std::string recordDir;  ///< every Nth frame as PNG into this folder
    int recordEvery = 1;
    bool mute = false;
    std::string audioOut;   ///< render the mix to this WAV file instead of a device
    bool dumpScene = false; ///< print the loaded scene and exit
    bool strict = false;    ///< a scene field value that cannot work fails the load instead of warning
    std::string analyticsOut; ///< level events to this JSON-lines file (default: analytics.jsonl in the data dir)
    std::vector<std::string> holds; ///< scripted presses of the pointer, "X,Y,FIRST,LAST" each
    bool stats = false;             ///< frame times, live objects, job buffers, memory, the worst frame
    int workers = 0;                ///< job worker threads (0: one per core)
    bool fps = false;               ///< put the frame-rate overlay into every scene that lacks one
    long stateHashEvery = -1;       ///< print the state hash every N frames (0: at the end only; -1: never)
    std::string recordInput;        ///< write the run's input to this replay file
    std::string replay;             ///< play this replay file back instead of live input
    std::string commandLine;        ///< the arguments as given, for recordings

    // The machine player (app/autoplay): it plays through injected pointer input only.
    bool autoplay = false;       ///< let the machine player play the levels
    std::string autoplayLevel;   ///< only this level: its number in the level list, or a scene name
    int autoplayMaxAttempts = 3; ///< tries per level before it counts as lost
    int autoplayLoops = 1;       ///< passes over the levels (0: until quit or --frames)
    int autoplaySeconds = 0;     ///< wall-clock seconds after which no further pass starts (0: no limit)
};

/// Fills `options` from the command line. Returns -1 to go on, or the exit status to leave with
/// (0 after --help, 2 after an error, which it has printed).
int ParseCommandLine(int argc, char** argv, AppOptions& options);

} // namespace engine
