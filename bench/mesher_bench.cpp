// Greedy mesher and mesh builder speed on five grids: "terrain64", a 64^3 heightmap terrain in two
// colours, "random64", a 64^3 grid half solid at random in eight colours, "solid64", a solid 64^3
// block, "building126", a 126^3 building, and "sculpted128", the sculpted level model of vox_bench
// and level_bench (about 850k voxels in 128^3, a noisy surface of 118k triangles). For each: the
// conversion alone (with the cell grid, as it was, and keys only, as the builders do it), the
// mesher jobs alone (bits and colour keys already in place) and the whole build from
// StartMeshDrawing to the mesh for the three builders, on one worker and spread over all workers.
// A whole build also reports `mainMs`, the part the main thread spends in StartMeshDrawing and in
// GetVoxelObject once the job is done (what a frame pays), and `offMainMs`, the rest of the wall
// time, which runs on the workers while frames go on. "rebuild" is a rebuild of sculpted128 after a
// blast of 200 cells, converting the whole grid again or only the cells the blast emptied (the
// conversion kept from the grid's last build, as a destructible voxel object keeps it).
// Warm figures are Google Benchmark's; cold ones, printed after them, are first builds in fresh
// processes (medians of 7), each next to the warm median of that process and with the page faults
// the first build took. Workers: one per usable core (taskset narrows them). The parallel
// comparison is printed with more than one core only.
//
//   taskset -c 3-6 build-rel/bin/mesher_bench --benchmark_filter=building126
//   taskset -c 3-6 build-rel/bin/mesher_bench --benchmark_filter=rebuild/
#include "bench/ColdRuns.h"
#include "bench/SculptedModel.h"
#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "voxel/mesh/GridConversion.h"
#include "voxel/mesh/MeshAssembly.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderParallel.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/mesh/VoxelRenderJob.h"
#include "voxel/mesh/VoxelRenderJobParallel.h"
#include "voxel/mesh/VoxelRenderJobSafe.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <glm/vector_relational.hpp>

namespace {

using Trelvik::VoxelData;

struct Grid {
    std::string name;
    VoxelData data;
    long long Cells() const { return (long long)data.Size.x * data.Size.y * data.Size.z; }
};

Grid Make(std::string name, glm::ivec3 size, const std::function<bool(int, int, int, glm::vec4&)>& fill) {
    Trelvik::VoxelArray blocks(static_cast<std::size_t>(size.x) * size.y * size.z);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                glm::vec4 c(0.0f);
                auto& cell = blocks[x + size.x * (y + size.y * z)];
                cell.active = fill(x, y, z, c);
                cell.color = c;
            }
    return {std::move(name), VoxelData(size, blocks)};
}

std::vector<Grid>& Grids() {
    static std::vector<Grid> grids = [] {
        std::vector<Grid> g;
        const glm::vec4 grass(0.3f, 0.7f, 0.2f, 255), dirt(0.5f, 0.35f, 0.2f, 255);
        g.push_back(Make("terrain64", {64, 64, 64}, [&](int x, int y, int z, glm::vec4& c) {
            const int h = 24 + int(10 * std::sin(x / 9.0) * std::cos(y / 7.0) + 6 * std::sin((x + y) / 13.0));
            c = z >= h - 2 ? grass : dirt;
            return z < h;
        }));
        std::mt19937 rng(42);
        std::vector<glm::vec4> palette;
        for (int i = 0; i < 8; ++i)
            palette.emplace_back((i & 1) * 0.8f, (i >> 1 & 1) * 0.8f, (i >> 2) * 0.8f, 255);
        g.push_back(Make("random64", {64, 64, 64}, [&](int, int, int, glm::vec4& c) {
            c = palette[rng() % 8];
            return rng() % 2 == 0;
        }));
        g.push_back(Make("solid64", {64, 64, 64}, [&](int, int, int, glm::vec4& c) {
            c = grass;
            return true;
        }));
        const glm::vec4 wall(0.6f, 0.6f, 0.62f, 255), floor(0.45f, 0.3f, 0.2f, 255),
            pillar(0.9f, 0.9f, 0.88f, 255);
        g.push_back(Make("building126", {126, 126, 126}, [&](int x, int y, int z, glm::vec4& c) {
            const bool outer = x < 2 || y < 2 || x > 123 || y > 123;
            const bool window =
                z % 9 >= 3 && z % 9 <= 6 && ((x % 8 >= 2 && x % 8 <= 5) || (y % 8 >= 2 && y % 8 <= 5));
            if (outer && !window) return c = wall, true;
            if (z % 9 == 0 && !(x > 50 && x < 60 && y > 50 && y < 60)) return c = floor, true;
            if (x % 16 < 2 && y % 16 < 2) return c = pillar, true;
            return false;
        }));
        {
            // The sculpted level model of vox_bench and level_bench, as the voxel object's grid has it.
            const glm::ivec3 size(128, 128, 128);
            Trelvik::VoxelArray blocks(static_cast<std::size_t>(size.x) * size.y * size.z);
            const glm::vec4 palette[4] = {{0.8f, 0.7f, 0.6f, 255},
                                          {0.5f, 0.4f, 0.35f, 255},
                                          {0.3f, 0.3f, 0.32f, 255},
                                          {0.9f, 0.2f, 0.1f, 255}};
            for (const auto& c : bench::SculptedCells(1.35f)) {
                auto& cell = blocks[c.x + size.x * (c.y + size.y * std::size_t(c.z))];
                cell.active = true;
                cell.color = palette[c.colorIndex % 4] * (0.5f + float(c.colorIndex) / 128.0f);
            }
            g.push_back({"sculpted128", VoxelData(size, blocks)});
        }
        return g;
    }();
    return grids;
}

glm::ivec4 CallerIndexes(const VoxelData& grid) {
    const int n = grid.Size.x * grid.Size.y * grid.Size.z;
    return {12 * n, 6 * n, 12 * n, 12 * n};
}

void Rates(benchmark::State& state, long long cells, long long quads) {
    state.counters["cells/s"] =
        benchmark::Counter(double(cells), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["quads/s"] =
        benchmark::Counter(double(quads), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["quads"] = double(quads);
}

/// The cell grid and, as the builders hand them to their jobs, its bits and colour keys.
engine::NativeArray<Trelvik::TempBlock> CellBuffer(const VoxelData& grid,
                                                   std::shared_ptr<const Trelvik::PreparedGrid>& prepared) {
    engine::NativeArray<Trelvik::TempBlock> blocks(
        static_cast<int>(Trelvik::MeshAssembly::CellCount(grid.Size)), engine::Allocator::Persistent);
    auto prep = std::make_shared<Trelvik::PreparedGrid>();
    Trelvik::MeshAssembly::WriteCells(grid, blocks.AsSpan(), prep.get());
    prepared = std::move(prep);
    return blocks;
}

/// The conversion with the cell grid, as the builders did it before they left the cells out.
void Conversion(benchmark::State& state, const Grid& grid, bool parallel) {
    engine::NativeArray<Trelvik::TempBlock> blocks(static_cast<int>(grid.Cells()),
                                                   engine::Allocator::Persistent, engine::Uninitialized{});
    for (auto _ : state) {
        Trelvik::PreparedGrid prep;
        Trelvik::MeshAssembly::WriteCells(grid.data, blocks.AsSpan(), &prep, nullptr, parallel);
        benchmark::DoNotOptimize(prep.keys.get());
    }
    Rates(state, grid.Cells(), 0);
    blocks.Dispose();
}

/// The builders' conversion as it is now: bits and colour keys on every worker, no cell grid.
void KeysOnly(benchmark::State& state, const Grid& grid) {
    for (auto _ : state) {
        engine::NativeArray<Trelvik::TempBlock> blocks;
        auto prep = Trelvik::MeshAssembly::PrepareJobGrid(grid.data, blocks, engine::Allocator::Persistent);
        benchmark::DoNotOptimize(prep.get());
        blocks.Dispose();
    }
    Rates(state, grid.Cells(), 0);
}

template <class Job> void QuadJob(benchmark::State& state, const Grid& grid, bool parallel) {
    constexpr bool perPlane = std::is_same_v<Job, Trelvik::VoxelRenderJobParallel>;
    const glm::ivec3 s = grid.data.Size;
    Job job;
    job.quads = engine::NativeArray<Trelvik::MeshQuad>(3 * int(grid.Cells()), engine::Allocator::Persistent);
    job.quadIndex = engine::NativeArray<int>(1, engine::Allocator::Persistent);
    job.blocks = CellBuffer(grid.data, job.prepared);
    job.chunkSize = s;
    const int count = perPlane ? s.x + s.y + s.z + 3 : 3;
    for (auto _ : state) {
        job.quadIndex[0] = 0;
        auto handle = parallel ? engine::jobs::ScheduleParallel(job, count, perPlane ? 64 : 1)
                               : engine::jobs::Schedule(job, count);
        handle.Complete();
    }
    Rates(state, grid.Cells(), job.quadIndex[0]);
    job.quads.Dispose();
    job.quadIndex.Dispose();
    job.blocks.Dispose();
}

void SafeJob(benchmark::State& state, const Grid& grid, bool inlineRun) {
    Trelvik::VoxelRenderJobSafe job;
    job.vertices = engine::NativeList<glm::vec3>(engine::Allocator::Persistent);
    job.triangles = engine::NativeList<int>(engine::Allocator::Persistent);
    job.uvs = engine::NativeList<glm::vec2>(engine::Allocator::Persistent);
    job.colors = engine::NativeList<glm::vec4>(engine::Allocator::Persistent);
    job.blocks = CellBuffer(grid.data, job.prepared);
    job.modelSize = grid.data.Size;
    for (auto _ : state) {
        job.vertices.Clear();
        job.triangles.Clear();
        job.uvs.Clear();
        job.colors.Clear();
        if (inlineRun) {
            job.Execute(); // on this thread: the job's own cost, without waking a worker
        } else {
            engine::jobs::Schedule(job, 1).Complete();
        }
    }
    Rates(state, grid.Cells(), job.vertices.Length() / 4);
    job.vertices.Dispose();
    job.triangles.Dispose();
    job.uvs.Dispose();
    job.colors.Dispose();
    job.blocks.Dispose();
}

/// One whole build as the voxel object drives it: start, poll until done, take the mesh, dispose.
/// `mainMs` is the main thread's part (start, take, dispose), `totalMs` the wall time of it all.
struct BuildTimes {
    double totalMs = 0, mainMs = 0;
    long long quads = 0;
    double mainFaults = 0, allFaults = 0; ///< page faults of the main thread, of every thread
};

/// Page faults taken so far by the whole process (every thread), or by the calling thread alone.
double PageFaults(bool thisThreadOnly = false) {
    rusage usage{};
#if defined(RUSAGE_THREAD)
    getrusage(thisThreadOnly ? RUSAGE_THREAD : RUSAGE_SELF, &usage);
#else
    (void)thisThreadOnly; // no per-thread figures here: the whole process's
    getrusage(RUSAGE_SELF, &usage);
#endif
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

template <class Builder>
BuildTimes BuildOnce(const VoxelData& grid, bool parallel, Trelvik::GridConversion* kept = nullptr) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    Builder builder;
    const double mainFaultsBefore = PageFaults(true), allFaultsBefore = PageFaults();
    const auto start = Clock::now();
    if constexpr (std::is_same_v<Builder, Trelvik::MeshBuilderSafe>)
        builder.StartMeshDrawing(grid, engine::Allocator::Persistent, kept);
    else
        builder.StartMeshDrawing(grid, CallerIndexes(grid), engine::Allocator::Persistent, parallel, kept);
    const auto started = Clock::now();
    while (!builder.IsCompleted()) std::this_thread::yield(); // a frame would go on here
    const auto done = Clock::now();
    auto mesh = builder.GetVoxelObject(true);
    builder.Dispose();
    const long long quads = mesh ? mesh->VertexCount() / 4 : 0;
    mesh.reset(); // the object drops its last mesh when the next one is in place
    const auto end = Clock::now();
    return {ms(start, end), ms(start, started) + ms(done, end), quads, PageFaults(true) - mainFaultsBefore,
            PageFaults() - allFaultsBefore};
}

/// Adds a build's page faults to the sums that become the `mainFaults` and `faults` counters.
void SumFaults(const BuildTimes& build, double& mainFaults, double& allFaults) {
    mainFaults += build.mainFaults;
    allFaults += build.allFaults;
}

void ReportFaults(benchmark::State& state, double mainFaults, double allFaults) {
    state.counters["mainFaults"] = benchmark::Counter(mainFaults, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(allFaults, benchmark::Counter::kAvgIterations);
}

template <class Builder> void WholeBuild(benchmark::State& state, const Grid& grid, bool parallel) {
    BuildTimes last;
    double mainMs = 0, offMainMs = 0, mainFaults = 0, allFaults = 0;
    BuildOnce<Builder>(grid.data, parallel); // the object's first build: what follows are warm rebuilds
    for (auto _ : state) {
        last = BuildOnce<Builder>(grid.data, parallel);
        mainMs += last.mainMs;
        offMainMs += last.totalMs - last.mainMs;
        SumFaults(last, mainFaults, allFaults);
    }
    Rates(state, grid.Cells(), last.quads);
    state.counters["mainMs"] = benchmark::Counter(mainMs, benchmark::Counter::kAvgIterations);
    state.counters["offMainMs"] = benchmark::Counter(offMainMs, benchmark::Counter::kAvgIterations);
    ReportFaults(state, mainFaults, allFaults);
}

/// A rebuild after a blast, as a destructible voxel object does it: ~200 solid cells nearest a solid
/// cell picked at random are emptied (as a destruction run empties them), then the builder starts on
/// the grid and the mesh is taken. `kept` keeps the conversion of the grid's last build and converts
/// only the emptied cells; without it the whole grid is converted, as every build did before. The
/// cells are put back between rebuilds, untimed (and the kept conversion brought up to date with
/// them), so every rebuild meshes the grid less one blast. With `overlap`, the rebuild starts while
/// the build before it still runs (two blasts in one frame): the kept conversion is then copied.
template <class Builder>
void RebuildAfterBlast(benchmark::State& state, const Grid& source, bool parallel, bool keep,
                       bool overlap = false) {
    constexpr int BlastCells = 200;
    const glm::ivec3 s = source.data.Size;
    VoxelData grid(s, source.data.Blocks.Clone());
    std::vector<int> solid;
    for (int i = 0; i < grid.Blocks.Length(); ++i)
        if (grid.Blocks[static_cast<std::size_t>(i)].active) solid.push_back(i);
    // Offsets nearest first, out to where a blast of BlastCells surely ends.
    std::vector<glm::ivec3> offsets;
    for (int z = -8; z <= 8; ++z)
        for (int y = -8; y <= 8; ++y)
            for (int x = -8; x <= 8; ++x) offsets.emplace_back(x, y, z);
    std::stable_sort(offsets.begin(), offsets.end(), [](const glm::ivec3& a, const glm::ivec3& b) {
        return a.x * a.x + a.y * a.y + a.z * a.z < b.x * b.x + b.y * b.y + b.z * b.z;
    });
    Trelvik::GridConversion kept;
    Trelvik::GridConversion* conversion = keep ? &kept : nullptr;
    BuildOnce<Builder>(grid, parallel, conversion); // the object's first build
    std::mt19937 rng(7);
    std::vector<std::pair<int, Trelvik::Voxel>> removed;
    double mainMs = 0, offMainMs = 0, cells = 0, mainFaults = 0, allFaults = 0;
    BuildTimes last;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& [index, cell] : removed) {
            grid.Blocks[static_cast<std::size_t>(index)] = cell;
            kept.Changed(index);
        }
        removed.clear();
        if (keep) kept.Prepare(grid);
        Builder running;
        if (overlap) {
            if constexpr (std::is_same_v<Builder, Trelvik::MeshBuilderSafe>)
                running.StartMeshDrawing(grid, engine::Allocator::Persistent, conversion);
            else
                running.StartMeshDrawing(grid, CallerIndexes(grid), engine::Allocator::Persistent, parallel,
                                         conversion);
        }
        const int at = solid[rng() % solid.size()];
        const glm::ivec3 centre(at % s.x, at / s.x % s.y, at / (s.x * s.y));
        for (const glm::ivec3& o : offsets) {
            const glm::ivec3 p = centre + o;
            if (glm::any(glm::lessThan(p, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(p, s))) continue;
            const int index = p.x + s.x * (p.y + s.y * p.z);
            Trelvik::Voxel& cell = grid.Blocks[static_cast<std::size_t>(index)];
            if (!cell.active) continue;
            removed.emplace_back(index, cell);
            cell.active = false;
            cell.color = glm::vec4(0, 0, 0, 1);
            kept.Changed(index);
            if (removed.size() == BlastCells) break;
        }
        cells += double(removed.size());
        state.ResumeTiming();
        last = BuildOnce<Builder>(grid, parallel, conversion);
        mainMs += last.mainMs;
        offMainMs += last.totalMs - last.mainMs;
        SumFaults(last, mainFaults, allFaults);
        state.PauseTiming();
        running.Dispose();
        state.ResumeTiming();
    }
    Rates(state, source.Cells(), last.quads);
    state.counters["mainMs"] = benchmark::Counter(mainMs, benchmark::Counter::kAvgIterations);
    state.counters["offMainMs"] = benchmark::Counter(offMainMs, benchmark::Counter::kAvgIterations);
    state.counters["blastCells"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
    ReportFaults(state, mainFaults, allFaults);
}

/// Cold figures of one builder: the first build in this process, then the warm median of nine more.

template <class Builder> bench::Figures ColdBuild(const Grid& grid, bool parallel) {
    const double faultsBefore = PageFaults();
    const BuildTimes first = BuildOnce<Builder>(grid.data, parallel);
    const double firstFaults = PageFaults() - faultsBefore;
    std::vector<BuildTimes> warm;
    for (int i = 0; i < 9; ++i) warm.push_back(BuildOnce<Builder>(grid.data, parallel));
    std::sort(warm.begin(), warm.end(), [](auto& a, auto& b) { return a.totalMs < b.totalMs; });
    return {{"firstMs", first.totalMs},
            {"firstMainMs", first.mainMs},
            {"warmMs", warm[4].totalMs},
            {"warmMainMs", warm[4].mainMs},
            {"first/warm", first.totalMs / warm[4].totalMs},
            {"firstPageFaults", firstFaults}};
}

/// Median wall time of `runs` calls, in milliseconds.
double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void CompareOnBuilding() {
    const Grid& building = Grids()[3];
    auto build = [&](auto builder, bool parallel) {
        builder->StartMeshDrawing(building.data, CallerIndexes(building.data), engine::Allocator::Persistent,
                                  parallel);
        auto mesh = builder->GetVoxelObject(true);
        builder->Dispose();
    };
    const double one = MedianMs(9, [&] { build(std::make_unique<Trelvik::MeshBuilder>(), false); });
    const double all = MedianMs(9, [&] { build(std::make_unique<Trelvik::MeshBuilderParallel>(), true); });
    std::printf(
        "\n%s whole build: MeshBuilder on one worker %.2f ms, MeshBuilderParallel on %d workers %.2f ms: "
        "%.2fx (hardware threads: %u)\n",
        building.name.c_str(), one, engine::jobs::WorkerCount(), all, one / all,
        std::thread::hardware_concurrency());

    // The jobs alone, each run once per build on buffers prepared as the builders prepare them.
    const glm::ivec3 s = building.data.Size;
    auto jobMs = [&](auto job, bool parallel, int count, int batch) {
        job.quads =
            engine::NativeArray<Trelvik::MeshQuad>(3 * int(building.Cells()), engine::Allocator::Persistent);
        job.quadIndex = engine::NativeArray<int>(1, engine::Allocator::Persistent);
        job.blocks = CellBuffer(building.data, job.prepared);
        job.chunkSize = s;
        const double ms = MedianMs(31, [&] {
            job.quadIndex[0] = 0;
            (parallel ? engine::jobs::ScheduleParallel(job, count, batch)
                      : engine::jobs::Schedule(job, count))
                .Complete();
        });
        job.quads.Dispose();
        job.quadIndex.Dispose();
        job.blocks.Dispose();
        return ms;
    };
    const double jobOne = jobMs(Trelvik::VoxelRenderJob{}, false, 3, 1);
    const double jobAll = jobMs(Trelvik::VoxelRenderJobParallel{}, true, s.x + s.y + s.z + 3, 64);
    std::printf(
        "%s jobs: VoxelRenderJob on one worker %.2f ms, VoxelRenderJobParallel on %d workers %.2f ms: "
        "%.2fx\n",
        building.name.c_str(), jobOne, engine::jobs::WorkerCount(), jobAll, jobOne / jobAll);
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEnabled(false);
    engine::jobs::SetWorkerLimit(bench::UsableCores());
    engine::jobs::StartWorkers(); // as the game does at boot
    bench::ColdRuns cold(argc, argv);
    for (const char* name : {"building126", "sculpted128", "terrain64"}) {
        const std::string grid = name;
        auto find = [grid]() -> const Grid& {
            for (const Grid& g : Grids())
                if (g.name == grid) return g;
            return Grids().front();
        };
        for (bool parallel : {false, true}) {
            const std::string mode = parallel ? "/parallel" : "/oneWorker";
            cold.Add("build/MeshBuilder/" + grid + mode,
                     [=] { return ColdBuild<Trelvik::MeshBuilder>(find(), parallel); });
            cold.Add("build/MeshBuilderParallel/" + grid + mode,
                     [=] { return ColdBuild<Trelvik::MeshBuilderParallel>(find(), parallel); });
        }
        cold.Add("build/MeshBuilderSafe/" + grid + "/oneWorker",
                 [=] { return ColdBuild<Trelvik::MeshBuilderSafe>(find(), false); });
    }
    if (cold.IsChild()) return cold.RunChild();
    bench::ColdRuns::StripFlags(argc, argv);

    benchmark::AddCustomContext("usable cores", std::to_string(bench::UsableCores()));
    benchmark::AddCustomContext("workers", std::to_string(engine::jobs::WorkerCount()));
    for (const Grid& g : Grids()) {
        const Grid* grid = &g;
        for (bool parallel : {false, true}) {
            const std::string mode = parallel ? "/parallel" : "/oneWorker";
            benchmark::RegisterBenchmark(("convert/withCells/" + g.name + mode).c_str(),
                                         [=](benchmark::State& s) { Conversion(s, *grid, parallel); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("convert/keysOnly/" + g.name).c_str(), [=](benchmark::State& s) {
            KeysOnly(s, *grid);
        })->Unit(benchmark::kMillisecond);
        for (bool parallel : {false, true}) {
            const std::string mode = parallel ? "/parallel" : "/oneWorker";
            benchmark::RegisterBenchmark(
                ("job/VoxelRenderJob/" + g.name + mode).c_str(),
                [=](benchmark::State& s) { QuadJob<Trelvik::VoxelRenderJob>(s, *grid, parallel); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                ("job/VoxelRenderJobParallel/" + g.name + mode).c_str(),
                [=](benchmark::State& s) { QuadJob<Trelvik::VoxelRenderJobParallel>(s, *grid, parallel); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("job/VoxelRenderJobSafe/" + g.name + "/oneWorker").c_str(),
                                     [=](benchmark::State& s) { SafeJob(s, *grid, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("job/VoxelRenderJobSafe/" + g.name + "/inline").c_str(),
                                     [=](benchmark::State& s) { SafeJob(s, *grid, true); })
            ->Unit(benchmark::kMillisecond);
        for (bool parallel : {false, true}) {
            const std::string mode = parallel ? "/parallel" : "/oneWorker";
            benchmark::RegisterBenchmark(
                ("build/MeshBuilder/" + g.name + mode).c_str(),
                [=](benchmark::State& s) { WholeBuild<Trelvik::MeshBuilder>(s, *grid, parallel); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                ("build/MeshBuilderParallel/" + g.name + mode).c_str(),
                [=](benchmark::State& s) { WholeBuild<Trelvik::MeshBuilderParallel>(s, *grid, parallel); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(
            ("build/MeshBuilderSafe/" + g.name + "/oneWorker").c_str(),
            [=](benchmark::State& s) { WholeBuild<Trelvik::MeshBuilderSafe>(s, *grid, false); })
            ->Unit(benchmark::kMillisecond);
    }
    // Rebuilds after a blast of the sculpted level model, converting the whole grid or only the cells
    // the blast emptied.
    for (const Grid& g : Grids()) {
        if (g.name != "sculpted128") continue;
        const Grid* grid = &g;
        for (bool keep : {false, true}) {
            const std::string conversion = keep ? "/keptConversion" : "/wholeConversion";
            for (bool parallel : {false, true}) {
                const std::string mode = parallel ? "/parallel" : "/oneWorker";
                benchmark::RegisterBenchmark(("rebuild/MeshBuilder/" + g.name + mode + conversion).c_str(),
                                             [=](benchmark::State& s) {
                                                 RebuildAfterBlast<Trelvik::MeshBuilder>(s, *grid, parallel,
                                                                                         keep);
                                             })
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(
                    ("rebuild/MeshBuilderParallel/" + g.name + mode + conversion).c_str(),
                    [=](benchmark::State& s) {
                        RebuildAfterBlast<Trelvik::MeshBuilderParallel>(s, *grid, parallel, keep);
                    })
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(
                ("rebuild/MeshBuilderSafe/" + g.name + "/oneWorker" + conversion).c_str(),
                [=](benchmark::State& s) {
                    RebuildAfterBlast<Trelvik::MeshBuilderSafe>(s, *grid, false, keep);
                })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(
            ("rebuild/MeshBuilder/" + g.name + "/parallel/keptWhileOneRuns").c_str(),
            [=](benchmark::State& s) { RebuildAfterBlast<Trelvik::MeshBuilder>(s, *grid, true, true, true); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("rebuild/MeshBuilderSafe/" + g.name + "/oneWorker/keptWhileOneRuns").c_str(),
            [=](benchmark::State& s) {
                RebuildAfterBlast<Trelvik::MeshBuilderSafe>(s, *grid, false, true, true);
            })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bench::UsableCores() > 1)
        CompareOnBuilding();
    else
        std::printf("\nOne usable core: no parallel comparison\n");
    cold.Report(7);
    return 0;
}
