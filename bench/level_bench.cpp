// A level load from file bytes to a standing mesh with its collider, on two models: "sculpted128",
// the generated sculpted model of bench/SculptedModel.h (about 850k voxels in a 128^3 box), and
// "level12", the shipped Level12 model (the cathedral, 108k voxels in a 128^3 box, as level-gen
// writes it into the build's generated assets): read the file, convert the model to a grid, build
// the first (Safe) mesh, and build the triangle collider in the physics world. Warm figures per phase are Google Benchmark's; the cold figures printed after them are the
// whole road once in a fresh process, phase by phase (medians of 7), which is what a player waits
// for. Main thread and workers: read and grid run on the main thread; the first mesh runs on the
// workers (its `mainMs` is what the main thread spends in the builder); the collider's parts are
// built on the workers while the main thread waits in the physics step (BM_Collider's CPU figure is
// the main thread's); BM_Grid and the cold runs count the page faults of the conversion. The read
// makes no voxel records (the conversion works from the file's own bytes), as in the game's load.
// The goals printed last: the cold load of level12 within 40 ms, its first collider within 10 ms
// cold, and model to grid within 8 ms cold (6 ms warm, BM_Grid) for both models.
//
//   taskset -c 3-6 build-rel/bin/level_bench
#include "bench/ColdRuns.h"
#include "bench/SculptedModel.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/jobs/Jobs.h"
#include "engine/physics/FlatFaceMerge.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/MeshShapeCook.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshFilter.h"
#include "vox_format/Pelmaro.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/grid/VoxToVoxelData.h"
#include "voxel/VoxelObject.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace {

const std::vector<std::uint8_t>& Sculpted128() {
    static const auto bytes = bench::SculptedModelBytes(1.35f);
    return bytes;
}

/// The shipped Level12 model, from the build's generated assets (empty when it is not there).
const std::vector<std::uint8_t>& Level12() {
    static const auto bytes = [] {
        std::ifstream in(DEMOLITION_LEVEL_MODELS "/Level12.vox", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

using ModelBytes = const std::vector<std::uint8_t>& (*)();

/// The first collider goal: the shipped 128^3 level's, cold, from its mesh to the shape in the world.
constexpr double kColliderGoalMs = 10.0;
/// The level load goal: the shipped 128^3 level, cold, from file bytes to mesh and collider.
constexpr double kLevelLoadGoalMs = 40.0;
/// The model-to-grid goal for a 128^3 model, cold (BM_Grid's warm goal is 6 ms): about twice the
/// time of writing its 42 MB grid once.
constexpr double kGridGoalMs = 8.0;

void BM_Read(benchmark::State& state, ModelBytes modelBytes) {
    for (auto _ : state) benchmark::DoNotOptimize(Pelmaro::Pelmaro::Read(modelBytes()));
}

/// CPU time of the calling thread so far.
double MainThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

/// Page faults of this process so far (minor ones: fresh pages; major ones would be disk reads).
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/// Model to grid on the main thread; pageFaults is the faults of one conversion (the grid's fresh
/// memory: a 128^3 grid is 42 MB, about 10,000 faults on small pages).
void BM_Grid(benchmark::State& state, ModelBytes modelBytes) {
    auto file = Pelmaro::Pelmaro::Read(modelBytes());
    long faults = 0;
    for (auto _ : state) {
        const long before = PageFaults();
        benchmark::DoNotOptimize(Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]));
        faults += PageFaults() - before;
    }
    state.counters["pageFaults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void BM_FirstMesh(benchmark::State& state, ModelBytes modelBytes) {
    auto file = Pelmaro::Pelmaro::Read(modelBytes());
    auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]);
    using Clock = std::chrono::steady_clock;
    std::size_t triangles = 0;
    double mainMs = 0;
    for (auto _ : state) {
        Trelvik::MeshBuilderSafe builder;
        const auto start = Clock::now();
        builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
        const auto started = Clock::now();
        while (!builder.IsCompleted()) std::this_thread::yield();
        const auto done = Clock::now();
        auto mesh = builder.GetVoxelObject(false);
        triangles = mesh->Indices().size() / 3;
        builder.Dispose();
        mainMs += std::chrono::duration<double, std::milli>(started - start + (Clock::now() - done)).count();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["mainMs"] = benchmark::Counter(mainMs, benchmark::Counter::kAvgIterations);
}

/// The model's first mesh, as the game builds it (the Safe builder on the whole grid).
std::shared_ptr<engine::Mesh> FirstMeshOf(ModelBytes modelBytes) {
    auto file = Pelmaro::Pelmaro::Read(modelBytes());
    auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]);
    Trelvik::MeshBuilderSafe builder;
    builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
    auto mesh = builder.GetVoxelObject(false);
    builder.Dispose();
    return mesh;
}

/// The level's first collider, built in the physics step: its flat faces merged (merged 1, what the
/// game builds) or the mesh's own triangles (merged 0, the collider as it was). Time is the wall
/// time of the step, CPU the main thread's (the shape's parts are built on workers meanwhile).
void BM_Collider(benchmark::State& state, ModelBytes modelBytes) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    world.AddService(std::make_unique<engine::PhysicsWorld>());
    auto mesh = FirstMeshOf(modelBytes);
    auto& collider = world.ActiveScene().CreateGameObject("level").AddComponent<engine::MeshCollider>();
    collider.SetMergesFlatFaces(state.range(0) != 0);
    for (auto _ : state) {
        collider.SetSharedMesh(nullptr);
        collider.SetSharedMesh(mesh);
        world.Frame(0.02f); // the shape is built in the physics step
    }
}

/// The merge of the collider's flat faces alone, all on one thread (the game's collider spreads it
/// over workers): trianglesIn is the mesh's, trianglesOut the collider's.
void BM_FlatFaceMerge(benchmark::State& state, ModelBytes modelBytes) {
    auto mesh = FirstMeshOf(modelBytes);
    std::size_t triangles = 0;
    for (auto _ : state) {
        auto merged = engine::detail::MergeFlatFaces(mesh->Vertices(), mesh->Indices());
        triangles = merged.indices.size() / 3;
        benchmark::DoNotOptimize(merged);
    }
    state.counters["trianglesIn"] = static_cast<double>(mesh->Indices().size() / 3);
    state.counters["trianglesOut"] = static_cast<double>(triangles);
}

/// One collider update after a rebuild, on the main thread: the collider takes a new mesh of the
/// level and the physics sync puts its shape in (and lets the old one go). Built at the sync
/// (cooked 0: what every rebuild cost the frame) or cooked on a worker first and only swapped in
/// (cooked 1; the cook's own time runs on the worker and is shown as cookMs). mainMs is the main
/// thread's part of one update.
void BM_ColliderUpdate(benchmark::State& state, ModelBytes modelBytes) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const bool cooked = state.range(0) != 0;
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    auto service = std::make_unique<engine::PhysicsWorld>();
    engine::PhysicsWorld& physics = *service;
    world.AddService(std::move(service));
    auto file = Pelmaro::Pelmaro::Read(modelBytes());
    auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]);
    // Two meshes of the level taken in turn, as two rebuilds in a row hand over.
    std::shared_ptr<engine::Mesh> meshes[2];
    for (auto& mesh : meshes) {
        Trelvik::MeshBuilderSafe builder;
        builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
        mesh = builder.GetVoxelObject(false);
        builder.Dispose();
    }
    auto& collider = world.ActiveScene().CreateGameObject("level").AddComponent<engine::MeshCollider>();
    collider.SetSharedMesh(meshes[0]);
    physics.SyncTransforms();
    double mainMs = 0, cookMs = 0;
    int turn = 0;
    for (auto _ : state) {
        const auto& mesh = meshes[++turn % 2];
        if (cooked) {
            const auto start = Clock::now();
            engine::MeshShapeCook cook = collider.CookShape(mesh);
            const auto started = Clock::now();
            while (!cook.IsCompleted()) std::this_thread::yield(); // the frames would go on
            const auto done = Clock::now();
            collider.SetSharedMesh(mesh, std::move(cook));
            physics.SyncTransforms();
            const auto end = Clock::now();
            mainMs += ms(start, started) + ms(done, end);
            cookMs += ms(started, done);
        } else {
            const auto start = Clock::now();
            collider.SetSharedMesh(mesh);
            physics.SyncTransforms();
            mainMs += ms(start, Clock::now());
        }
    }
    state.counters["mainMs"] = benchmark::Counter(mainMs, benchmark::Counter::kAvgIterations);
    if (cooked) state.counters["cookMs"] = benchmark::Counter(cookMs, benchmark::Counter::kAvgIterations);
    state.counters["triangles"] = static_cast<double>(meshes[0]->Indices().size() / 3);
}

/// The whole road through the voxel object: place it, run the frame that builds it (loadingTime 0
/// takes the mesh in that frame) and the frame whose physics step builds the collider.
void BM_VoxelObjectLoad(benchmark::State& state, ModelBytes modelBytes) {
    engine::Log::SetConsoleEnabled(false);
    auto folder = std::filesystem::temp_directory_path() / "level_bench_assets";
    std::filesystem::create_directories(folder / "models");
    {
        std::FILE* f = std::fopen((folder / "models/level.vox").c_str(), "wb");
        std::fwrite(modelBytes().data(), 1, modelBytes().size(), f);
        std::fclose(f);
    }
    engine::Assets::Mount(folder.string());
    engine::World world;
    world.AddService(std::make_unique<engine::PhysicsWorld>());
    for (auto _ : state) {
        auto& object = world.ActiveScene().CreateGameObject("Level");
        auto& voxels = object.AddComponent<Trelvik::VoxelObject>();
        voxels.path = "models/level.vox";
        voxels.loadingTime = 0;
        world.Frame(0.02f);
        world.Frame(0.02f);
        state.PauseTiming();
        if (!voxels.MeshFiler() || !voxels.MeshFiler()->sharedMesh) state.SkipWithError("no mesh was built");
        world.DestroyNow(object);
        world.Frame(0.02f);
        state.ResumeTiming();
    }
    engine::Assets::Unmount();
    std::filesystem::remove_all(folder);
}

/// The whole road once, phase by phase, as the first load of a fresh process.
bench::Figures ColdLoad(ModelBytes modelBytes) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    engine::Log::SetConsoleEnabled(false);
    const auto& bytes = modelBytes(); // as a level has them from storage
    engine::World world;
    world.AddService(std::make_unique<engine::PhysicsWorld>());
    auto& collider = world.ActiveScene().CreateGameObject("level").AddComponent<engine::MeshCollider>();

    const auto start = Clock::now();
    auto file = Pelmaro::Pelmaro::Read(bytes);
    const auto read = Clock::now();
    const long faultsBefore = PageFaults();
    auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]);
    const auto gridDone = Clock::now();
    const long gridFaults = PageFaults() - faultsBefore;
    Trelvik::MeshBuilderSafe builder;
    builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
    const auto started = Clock::now();
    while (!builder.IsCompleted()) std::this_thread::yield(); // the frame would go on
    const auto jobDone = Clock::now();
    auto mesh = builder.GetVoxelObject(false);
    builder.Dispose();
    const auto meshDone = Clock::now();
    const double colliderCpuBefore = MainThreadCpuMs();
    collider.SetSharedMesh(mesh);
    world.Frame(0.02f); // the shape is built in the physics step
    const auto end = Clock::now();
    const double colliderCpu = MainThreadCpuMs() - colliderCpuBefore;
    return {{"readMs", ms(start, read)},
            {"gridMs", ms(read, gridDone)},
            {"gridFaults", static_cast<double>(gridFaults)},
            {"firstMeshMs", ms(gridDone, meshDone)},
            {"meshMainMs", ms(gridDone, started) + ms(jobDone, meshDone)},
            {"colliderMs", ms(meshDone, end)},
            {"colliderMainCpuMs", colliderCpu},
            {"totalMs", ms(start, end)},
            {"triangles", static_cast<double>(mesh ? mesh->Indices().size() / 3 : 0)}};
}

#define LEVEL_BENCHES(MODEL)                                                                                 \
    BENCHMARK_CAPTURE(BM_Read, MODEL, MODEL)->Unit(benchmark::kMillisecond);                                 \
    BENCHMARK_CAPTURE(BM_Grid, MODEL, MODEL)->Unit(benchmark::kMillisecond);                                 \
    BENCHMARK_CAPTURE(BM_FirstMesh, MODEL, MODEL)->Unit(benchmark::kMillisecond);                            \
    BENCHMARK_CAPTURE(BM_FlatFaceMerge, MODEL, MODEL)->Unit(benchmark::kMillisecond);                        \
    BENCHMARK_CAPTURE(BM_Collider, MODEL, MODEL)                                                             \
        ->ArgName("merged")                                                                                  \
        ->Arg(0)                                                                                             \
        ->Arg(1)                                                                                             \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK_CAPTURE(BM_ColliderUpdate, MODEL, MODEL)                                                       \
        ->ArgName("cooked")                                                                                  \
        ->Arg(0)                                                                                             \
        ->Arg(1)                                                                                             \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK_CAPTURE(BM_VoxelObjectLoad, MODEL, MODEL)->Unit(benchmark::kMillisecond)

LEVEL_BENCHES(Sculpted128);
LEVEL_BENCHES(Level12);

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEnabled(false); // nothing printed from inside a timed loop
    engine::jobs::SetWorkerLimit(bench::UsableCores());
    engine::jobs::StartWorkers(); // as the game does at boot
    bench::ColdRuns cold(argc, argv);
    cold.Add("load/sculpted128", [] { return ColdLoad(Sculpted128); });
    cold.Add("load/level12", [] { return ColdLoad(Level12); });
    if (cold.IsChild()) return cold.RunChild();
    bench::ColdRuns::StripFlags(argc, argv);
    if (Level12().empty()) {
        std::fprintf(stderr, "level_bench: %s/Level12.vox is missing (build the assets target first)\n",
                     DEMOLITION_LEVEL_MODELS);
        return 1;
    }
    std::printf(
        "Level models: sculpted128, %zu bytes (generated sculpted model, 128^3 box); level12, %zu bytes "
        "(the shipped Level12 model, 128^3 box); usable cores %d\n",
        Sculpted128().size(), Level12().size(), bench::UsableCores());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto medians = cold.Report(7);
    auto goal = [&](const char* run, const char* figure, const char* what, double limitMs) {
        auto found = medians.find(run);
        if (found == medians.end() || !found->second.count(figure)) return;
        const double ms = found->second.at(figure);
        std::printf("Goal: %s <= %.0f ms: %.1f ms, %s\n", what, limitMs, ms,
                    ms <= limitMs ? "met" : "not met");
    };
    std::printf("\n");
    goal("load/level12", "totalMs", "cold load of level12", kLevelLoadGoalMs);
    goal("load/level12", "colliderMs", "cold first collider of level12", kColliderGoalMs);
    goal("load/level12", "gridMs", "cold model to grid of level12", kGridGoalMs);
    goal("load/sculpted128", "gridMs", "cold model to grid of sculpted128", kGridGoalMs);
    return 0;
}
