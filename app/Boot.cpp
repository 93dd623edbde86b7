#include "app/Boot.h"

#include "app/ComponentRegistration.h"
#include "app/FrameRateFlag.h"
#include "app/LevelLoadStats.h"
#include "app/Replay.h"
#include "app/StateHash.h"
#include "app/autoplay/AutoplayPlayer.h"
#include "engine/app/MainLoop.h"
#include "engine/app/RunStats.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioService.h"
#include "engine/core/ContentFailures.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RequestedOutputs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputService.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/ResultLanding.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneSerializer.h"
#include "engine/sdk/QuorvelSdk.h"
#include "engine/storage/FolderStore.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/UiService.h"
#include "game/bombs/PlantingTally.h"
#include "game/outcome/WinReward.h"
#include "voxel/destruction/IslandDetach.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <random>
#include <iostream>

namespace demolition {

namespace {

/// The packed assets beside the executable.
std::string PackedAssets(const char* executablePath) {
    return (engine::platform::ExecutableFolder(executablePath) / "assets.zip").string();
}

/// The packed assets, with every --assets folder or zip laid over them (the last one given on
/// top). Without packed assets the first --assets is the root. Throws AssetError.
void MountAssets(const engine::AppOptions& options, const char* executablePath) {
    const std::string packed = PackedAssets(executablePath);
    std::size_t layer = 0;
    std::error_code ec;
    if (options.assets.empty() || std::filesystem::is_regular_file(packed, ec)) {
        engine::Assets::Mount(packed);
    } else {
        engine::Log::Warning("No packed assets at " + packed + ": " + options.assets.front() +
                             " is the asset root");
        engine::Assets::Mount(options.assets.front());
        layer = 1;
    }
    for (; layer < options.assets.size(); ++layer) engine::Assets::AddLayer(options.assets[layer]);
}

/// --list-assets: the mounts in search order, then every file with the mount that serves it.
void PrintAssets(std::ostream& out) {
    const std::vector<std::string> order = engine::Assets::SearchOrder();
    out << "mounted, searched in this order:\n";
    for (std::size_t i = 0; i < order.size(); ++i) out << "  " << i + 1 << ". " << order[i] << '\n';
    for (const auto& file : engine::Assets::ListServed()) {
        std::size_t rank = std::find(order.begin(), order.end(), file.layer) - order.begin();
        out << file.path << "  [" << rank + 1 << "]\n";
    }
}

engine::RenderOptions RenderOptionsFor(const engine::AppOptions& options) {
    engine::RenderOptions render;
    // noRender is tested first, so giving both flags selects the Null backend, not Offscreen.
    render.backend = options.noRender   ? engine::RenderBackend::Null
                     : options.headless ? engine::RenderBackend::Offscreen
                                        : engine::RenderBackend::Window;
    render.width = options.width;
    render.height = options.height;
    render.screenshotPath = options.screenshot;
    render.recordDirectory = options.recordDir;
    render.recordEvery = options.recordEvery;
    return render;
}

/// The player's side of `--stats`: bombs planted, when the first went in, coins won by wins.
void PrintPlayStats() {
    if (PlantingTally::planted > 0)
        std::printf("stats: bombs planted %d, first at %.2f s; coins won %d\n", PlantingTally::planted,
                    PlantingTally::firstAt, WinReward::coinsWonThisRun);
    else
        std::printf("stats: bombs planted 0; coins won %d\n", WinReward::coinsWonThisRun);
    std::fflush(stdout);
}

/// Exit status of a replay: 0 when it ended where its recording did, 3 when not.
int CompareWithRecording(const Replay& replay, std::uint64_t hash) {
    char recorded[24], now[24];
    std::snprintf(recorded, sizeof recorded, "%016llx", static_cast<unsigned long long>(replay.hash.value_or(0)));
    std::snprintf(now, sizeof now, "%016llx", static_cast<unsigned long long>(hash));
    if (engine::Time::frameCount == replay.endFrame && replay.hash == hash) {
        std::cout << "replay: the state after frame " << replay.endFrame << " is the recorded one (" << now << ")\n";
        return 0;
    }
    if (engine::Time::frameCount != replay.endFrame)
        std::cout << "replay: the run ended at frame " << engine::Time::frameCount << ", the recording at frame "
                  << replay.endFrame << "\n";
    std::cout << "replay: the state differs from the recording (recorded " << recorded << ", now " << now << ")\n";
    if (replay.build != BuildId())
        std::cout << "replay: it was recorded by build " << replay.build << " and this is build " << BuildId()
                  << ": gameplay may have changed in between\n";
    return 3;
}

} // namespace

int Run(const engine::AppOptions& given, const char* executablePath) {
    engine::AppOptions options = given;
    if (!engine::platform::RunFramesBlocks() && (!options.replay.empty() || !options.recordInput.empty())) {
        // Their services hold this call's recording, and a page's frames outlive the call.
        std::cerr << "demolition: --replay and --record-input need a run whose frames this program drives\n";
        return 2;
    }
    // A replay brings the settings its run was recorded with; a recording keeps them.
    Replay replay;
    if (!options.replay.empty()) {
        std::string error;
        if (!Replay::Read(options.replay, replay, error)) {
            std::cerr << "demolition: --replay: " << error << "\n";
            return 2;
        }
        options.scene = replay.scene;
        options.dt = replay.dt;
        options.seed = replay.seed;
        options.width = replay.width;
        options.height = replay.height;
        if (options.frames < 0) options.frames = replay.endFrame;
    }
    Replay recording;
    if (!options.recordInput.empty()) {
        if (!options.seed) options.seed = std::random_device{}(); // a replay needs the seed it ran with
        if (!options.dt && !options.headless && !options.noRender)
            std::cerr << "demolition: --record-input without --dt records a real-time run, which a replay "
                         "cannot repeat exactly\n";
        recording.build = BuildId();
        recording.args = options.commandLine;
        recording.scene = options.scene.empty() ? "Boot" : options.scene;
        recording.dt = options.dt ? *options.dt : 1.0 / 60.0;
        recording.seed = options.seed;
        recording.width = options.width;
        recording.height = options.height;
    }
    engine::LogLevel level = engine::LogLevel::Info;
    engine::Log::ParseLevel(options.logLevel, level);
    engine::Log::SetLevel(level);
    if (options.workers > 0) {
        engine::jobs::SetWorkerLimit(options.workers);
        engine::Log::Info("Job workers limited to " + std::to_string(options.workers));
    }
    engine::jobs::StartWorkers(); // up before the first level's mesh builds need them

    bool windowed = !options.headless && !options.noRender && !options.listAssets;
    // A fixed frame time (given, or a headless run's default) makes a repeatable run: worker
    // results land one frame after their job started instead of whenever the worker is done.
    const bool fixedStep = options.dt.has_value() || !windowed;
    engine::jobs::SetFixedLanding(fixedStep ? 1 : -1);

    if (windowed && !engine::platform::DisplayAvailable()) {
        std::cerr
            << "demolition: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
               "Run without a window with --headless (offscreen rendering, e.g. with --screenshot out.png)\n"
               "or --no-render (logic only), for example:\n"
               "  ./run.sh --headless --frames 120 --screenshot out.png\n";
        return 1;
    }

    try {
        MountAssets(options, executablePath);
    } catch (const engine::AssetError& e) {
        std::cerr << "demolition: " << e.what()
                  << "\n(build the game with ./run.sh, or name assets with --assets)\n";
        return 1;
    }
    if (options.listAssets) {
        PrintAssets(std::cout);
        return 0;
    }

    std::filesystem::path dataDir = options.dataDir.empty() ? engine::DefaultDataDir()
                                                            : std::filesystem::path(options.dataDir);
    auto dataStore = std::make_shared<engine::FolderStore>(dataDir);
    engine::StoredSettings::Open(dataStore); // on failure it warns and keeps settings in memory

    std::vector<engine::InputScript::Hold> holds;
    for (const std::string& text : options.holds) {
        engine::InputScript::Hold hold;
        std::string error;
        if (!engine::InputScript::ParseHold(text, hold, error)) {
            std::cerr << "demolition: --hold: " << error << "\n";
            return 2;
        }
        holds.push_back(hold);
    }

    if (options.seed) engine::Random::InitState(*options.seed);
    RegisterComponents();
    engine::SceneSerializer::SetStrictChecks(options.strict);

    int status = 0;
    std::unique_ptr<engine::RunStats> stats; // outlives the world, for the after-teardown line
    if (options.stats) stats = std::make_unique<engine::RunStats>();
    {
        // On the heap: where the host drives the frames they outlive this function (below).
        auto worldHolder = std::make_unique<engine::World>();
        engine::World& world = *worldHolder;
        // Order matters: the renderer pumps the window's events, which input then reads.
        world.AddService(engine::CreateRenderService(RenderOptionsFor(options)));
        if (!holds.empty()) world.AddService(std::make_unique<engine::InputScript>(std::move(holds)));
        if (!options.replay.empty()) world.AddService(std::make_unique<ReplayPlayer>(replay));
        world.AddService(std::make_unique<engine::InputService>());
        if (!options.recordInput.empty()) world.AddService(std::make_unique<InputRecorder>(recording));
        world.AddService(std::make_unique<engine::UiService>());
        if (options.fps) world.AddService(std::make_unique<FrameRateFlag>());
        world.AddService(std::make_unique<engine::PhysicsWorld>());
        engine::AudioService::Install(world, engine::AudioSettingsFor(options.mute, options.audioOut));
        if (options.analyticsOut.empty()) {
            engine::QuorvelSdk::Install(world, dataStore);
        } else {
            const std::filesystem::path analytics(options.analyticsOut);
            engine::QuorvelSdk::Install(world, std::make_shared<engine::FolderStore>(analytics.parent_path()),
                                        analytics.filename().string());
        }
        if (stats) world.AddService(std::make_unique<LevelLoadStats>());
        if (stats) world.AddService(stats->MakeService()); // last: its end of frame closes the frame
        if (options.stateHashEvery > 0) world.AddService(std::make_unique<StateHashService>(options.stateHashEvery));

        const std::string scene = options.scene.empty() ? "Boot" : options.scene;
        if (!engine::SceneManager::LoadSceneNow(scene)) {
            std::cerr << "demolition: could not start scene \"" << scene << "\" (see the error above)\n";
            return 1;
        }
        if (options.dumpScene) {
            std::cout << engine::SceneSerializer::Dump(world.ActiveScene());
            return 0;
        }

        autoplay::AutoplayPlayer* player = nullptr;
        if (options.autoplay) {
            auto service = std::make_unique<autoplay::AutoplayPlayer>(autoplay::AutoplaySettings{
                .level = options.autoplayLevel,
                .maxAttempts = options.autoplayMaxAttempts,
                .loops = options.autoplayLoops,
                .passSeconds = static_cast<double>(options.autoplaySeconds)});
            player = service.get();
            world.AddService(std::move(service));
        }

        engine::MainLoopSettings loop;
        loop.frames = options.frames;
        loop.stats = options.stats;
        if (options.dt)
            loop.fixedFrameTime = *options.dt;
        else if (!windowed)
            loop.fixedFrameTime = 1.0 / 60.0;
        auto mainLoop = std::make_unique<engine::MainLoop>(loop);
        // The run's closing lines, once its last frame has run: the figures and the bot's table.
        auto closeRun = [&world, loop = mainLoop.get(), stats = stats.get(), player]() {
            engine::Log::Info("Ran " + std::to_string(loop->FramesRun()) + " frames of scene " +
                              world.ActiveScene().name());
            if (stats) {
                stats->PrintExit(world);
                const auto islands = Trelvik::IslandDetach::Totals();
                std::cout << "stats: islands detached " << islands.islands << " (cells " << islands.cells
                          << ")\n";
                PrintPlayStats();
            }
            if (!player) return 0;
            const auto& passes = player->FinishedLoops();
            for (std::size_t i = 0; i < passes.size(); ++i) {
                std::cout << "autoplay: pass " << i + 1 << '\n';
                passes[i].Print(std::cout);
            }
            if (!passes.empty()) std::cout << "autoplay: pass " << passes.size() + 1 << '\n';
            player->Report().Print(std::cout);
            std::cout.flush();
            return player->ExitStatus();
        };
        if (!engine::platform::RunFramesBlocks()) {
            // The page's frames have only begun and go on until the page closes: what they use
            // stays, and the closing lines come after their last frame.
            mainLoop->SetAfterFinish([closeRun] { (void)closeRun(); });
            mainLoop->Run(world);
            (void)worldHolder.release();
            (void)mainLoop.release();
            (void)stats.release();
            return 0;
        }
        mainLoop->Run(world);
        status = closeRun();
        if (options.stateHashEvery >= 0 || !options.replay.empty() || !options.recordInput.empty()) {
            const std::uint64_t hash = HashState(world);
            std::cout << StateLine(hash) << '\n';
            if (!options.recordInput.empty()) {
                recording.endFrame = engine::Time::frameCount;
                recording.hash = hash;
                if (auto failure = recording.Write(options.recordInput)) {
                    std::cerr << "demolition: --record-input: " << options.recordInput << ": " << *failure << '\n';
                    status = 1;
                }
            }
            if (!options.replay.empty()) status = CompareWithRecording(replay, hash);
        }
    } // the world goes first: services flush (screenshot, audio file) as they close
    engine::jobs::WaitForBlockingWork(); // a scene still loading ends before the process does
    if (stats) stats->PrintAfterTeardown();
    // A run that did not write what it was asked to is a failed run, whatever else went well.
    for (const std::string& output : engine::RequestedOutputs::Failures()) {
        std::cerr << "demolition: " << output << " was not written (see the error above)\n";
        status = 1;
    }
    // A level whose structure did not load played empty: say so last, and fail the run.
    for (const std::string& line : engine::ContentFailures::Failures()) {
        std::cerr << "demolition: " << line << "\n";
        status = 1;
    }
    return status;
}

} // namespace demolition
