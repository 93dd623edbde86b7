// Destruction runs on two grids: a 128³ hollow building (walls, floor and roof two cells thick) and
// a solid 64³ block (the rebuild also on the sculpted 128³ level of SculptedModel.h, whose mesh and
// collider are the biggest a level has). Per destruction style, the main-thread time of one run as
// AddDestruction does it, without the mesh rebuild (another run is kept in progress on the object, so the
// measured run is never the one that rebuilds):
//
//   remove15 / remove200   voxel removal, 15 and 200 voxels
//   fragments10            10 random-walk fragments of 5 voxels, each a VoxelStruct meshed at once
//   prepared10Job          10 of ~1,000 prepared fragments, picked on the selection job
//   prepared10Main         the same, picked on the main thread
//
// Each run is followed, outside the timed part, by the same nearest-voxel searches done as a scan
// of every cell (the plain search): `fullscan_ms` is its time and `fullscan_ratio` how many times
// the run it would make slower. Then the rebuild that follows a hit: `rebuildMain` times only the
// main thread (start, and the frames until the new mesh is in place, the job running between
// frames; `worst_frame_ms` is the longest of those frames and the one after, whose physics step
// puts the collider in), `rebuildTotal` the whole rebuild forced at once (loadingTime 0).
//
// Cut-off parts (`detachIslands`), main thread only, the first search on an object (cold: its labels
// are allocated) apart from later ones (warm):
//
//   sculptedIslandsNone    a 200-voxel blast on the sculpted 128³ level that cuts nothing off: the
//                          search after it (`cold_ms`, `warm_ms`)
//   towerIslandDetach      a 100k-cell tower on a 2 x 2 neck over a 128 x 128 ground slab, the neck
//     Cold / Warm          blown (Warm: after a blast elsewhere on the object was searched once):
//                          the search and the new body's start (`detach_ms`), then the longest
//                          frame until the body shows (`worst_frame_ms`; its grid, mesh and shape
//                          are built on the workers meanwhile)
//   hundredIslands         100 pillars (a 4 x 4 x 9 block on a one-cell neck each) over a slab, every
//                          neck blown, one search (the slab searched once before): the bodies' grids
//                          against the bytes of the cells they hold (`grid_ratio`); the heap the 100
//                          bodies add, right after the detach and once their meshes are in, against
//                          the same bytes (`heap_ratio_detach`, `heap_ratio_shown`), and what each
//                          body costs besides its grid (`object_kb_detach`, `object_kb_shown`)
//
//   build/bin/destruction_bench --benchmark_filter=building
#include "bench/SculptedModel.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/jobs/Jobs.h"
#include "engine/platform/Platform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "tests/voxel/destruction/NearestVoxelReference.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"
#include "voxel/destruction/IslandDetach.h"
#include "voxel/fragments/FragmentGrid.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/grid/GridIndex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

/// Cuts the active cells of `target` into cubes of `size` cells, each a hidden prepared fragment with
/// its own mesh and rigid body under a "Fragments" child of the object, and hands the list to the
/// object: a fixed number of prepared fragments of even size, whatever the model. Returns the count.
int CutIntoFragments(Trelvik::VoxelObject& target, int size) {
    engine::MeshFilter* mesh = target.MeshFiler();
    if (!mesh || size < 1) return 0;
    const Trelvik::VoxelData& data = target.Data();
    const glm::ivec3 cells = data.Size;
    const float perCell = target.totalMass / static_cast<float>(cells.x * cells.y * cells.z);

    engine::GameObject& holder = target.gameObject().scene().CreateGameObject("Fragments");
    holder.transform().SetParent(&target.transform(), false);
    std::vector<engine::Ref<engine::Transform>> fragments;
    std::vector<Pelmaro::Voxel> voxels;
    std::vector<std::int32_t> indices;
    for (int bz = 0; bz < cells.z; bz += size)
        for (int by = 0; by < cells.y; by += size)
            for (int bx = 0; bx < cells.x; bx += size) {
                voxels.clear();
                indices.clear();
                for (int z = bz; z < std::min(bz + size, cells.z); ++z)
                    for (int y = by; y < std::min(by + size, cells.y); ++y)
                        for (int x = bx; x < std::min(bx + size, cells.x); ++x) {
                            const int index = Trelvik::GridIndex::To1D(glm::ivec3(x, y, z), cells);
                            const Trelvik::Voxel& cell = data.Blocks[static_cast<std::size_t>(index)];
                            if (!cell.active) continue;
                            voxels.emplace_back(glm::vec3(x, y, z), glm::vec3(0.0f),
                                                glm::vec4(glm::vec3(cell.color) * 255.0f, 255.0f));
                            indices.push_back(index);
                        }
                if (voxels.empty()) continue;
                auto& piece = target.gameObject().scene().CreateGameObject(
                    target.gameObject().GetName() + " Fragment " + std::to_string(fragments.size()));
                // Placed like a fragment that a hit grows: at its lowest corner in the mesh's frame.
                piece.transform().SetPosition(
                    mesh->transform().TransformPoint(Trelvik::FragmentGrid::GetMinV3(voxels)));
                piece.transform().SetLocalScale(glm::vec3(target.objectScale));
                piece.transform().SetParent(&holder.transform(), true);
                const float mass = perCell * static_cast<float>(voxels.size());
                piece.AddComponent<Trelvik::VoxelFragment>().BuildObject(voxels, indices, target.material,
                                                                         &target);
                auto& body = piece.AddComponent<engine::Rigidbody>();
                body.SetMass(mass);
                body.SetDrag(target.drag);
                body.SetAngularDrag(target.angularDrag);
                body.SetInterpolation(target.interpolation);
                fragments.emplace_back(&piece.transform());
            }
    const int count = static_cast<int>(fragments.size());
    target.SetFragments(std::move(fragments), &holder.transform());
    return count;
}

using Clock = std::chrono::steady_clock;
using Type = Trelvik::VoxelObject::DestructionType;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Model {
    const char* file;
    glm::ivec3 size;
    std::function<bool(int, int, int)> solid;
};

const Model kBuilding{"building.vox", {128, 128, 128}, [](int x, int y, int z) {
                          auto wall = [](int v) { return v < 2 || v >= 126; };
                          return wall(x) || wall(y) || wall(z);
                      }};
const Model kBlock{"block.vox", {64, 64, 64}, [](int, int, int) { return true; }};
// The generated sculpted level of SculptedModel.h (its file written as it stands, no `solid`): its
// noisy surface keeps some 118k triangles in the mesh and the collider.
const Model kSculpted{"sculpted.vox", {128, 128, 128}, nullptr};
// A 32 x 32 x 98 tower (100,352 cells) on a 2 x 2 neck two cells high, over a two-cell ground slab.
// 100 pillars on a 60 x 60 slab two cells thick: a one-cell neck, then a 4 x 4 x 9 block.
const Model kPillars{"pillars.vox", {60, 60, 12}, [](int x, int y, int z) {
                         if (z < 2) return true;
                         const int px = x % 6, py = y % 6;
                         if (z == 2) return px == 2 && py == 2;
                         return px >= 1 && px < 5 && py >= 1 && py < 5;
                     }};
const Model kTower{"tower.vox", {128, 128, 102}, [](int x, int y, int z) {
                       if (z < 2) return true;
                       if (z < 4) return x >= 63 && x < 65 && y >= 63 && y < 65;
                       return x >= 48 && x < 80 && y >= 48 && y < 80;
                   }};

/// The benchmark's asset folder with both models, written once.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "destruction_bench_assets";
        std::filesystem::create_directories(f / "models");
        {
            const auto bytes = bench::SculptedModelBytes(1.35f);
            std::FILE* out = std::fopen((f / "models" / kSculpted.file).c_str(), "wb");
            if (out) {
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
        }
        for (const Model* m : {&kBuilding, &kBlock, &kTower, &kPillars}) {
            Pelmaro::VoxWriter writer;
            std::vector<Pelmaro::VoxWriter::Cell> cells;
            for (int z = 0; z < m->size.z; ++z)
                for (int y = 0; y < m->size.y; ++y)
                    for (int x = 0; x < m->size.x; ++x)
                        if (m->solid(x, y, z))
                            cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                             static_cast<std::uint8_t>(z),
                                             static_cast<std::uint8_t>(1 + (x / 8 + y / 8 + z / 8) % 4)});
            writer.PlaceModel(writer.AddModel(m->size, std::move(cells)), {0, 0, 0});
            writer.Save(f / "models" / m->file);
        }
        return f;
    }();
    return folder;
}

/// A world with physics and one built, destructible voxel object standing in it.
struct Stage {
    std::unique_ptr<engine::World> world;
    Trelvik::VoxelObject* vo = nullptr;

    explicit Stage(const Model& model) {
        engine::Log::SetConsoleEnabled(false);
        engine::Assets::Mount(Folder().string());
        world = std::make_unique<engine::World>();
        auto physics = std::make_unique<engine::PhysicsWorld>();
        engine::PhysicsWorld& service = *physics;
        world->AddService(std::move(physics));
        auto& go = world->ActiveScene().CreateGameObject("Target");
        vo = &go.AddComponent<Trelvik::VoxelObject>();
        vo->path = std::string("models/") + model.file;
        vo->destructible = true;
        vo->loadingTime = 0;
        for (int i = 0; i < 3 && !(vo->MeshFiler() && vo->MeshFiler()->sharedMesh); ++i) world->Frame(0.02f);
        service.SyncTransforms(); // the load's collider is built here, not in a measured frame
    }
    ~Stage() {
        world.reset();
        engine::Assets::Unmount();
    }
    bool Ready() const { return vo->MeshFiler() && vo->MeshFiler()->sharedMesh; }
    glm::vec3 World(glm::vec3 cell) const { return vo->MeshFiler()->transform().TransformPoint(cell); }
    /// Plain removal with detaching, no delayed rebuild, then HoldRebuild: the island benches' set-up.
    void DetachingRemoval() {
        vo->destructionType = Type::PassiveVoxelRemoval;
        vo->delayRecalculation = false;
        vo->detachIslands = true;
        HoldRebuild();
    }
    /// A run that removes nothing and waits one frame: while it is in progress, no other run rebuilds.
    void HoldRebuild() {
        const Type type = vo->destructionType;
        const bool delay = vo->delayRecalculation;
        vo->destructionType = Type::PassiveVoxelRemoval;
        vo->delayRecalculation = true;
        vo->AddDestruction(1.0f, World({0, 0, 0}), {0, 0, 1}, -2.0f);
        vo->destructionType = type;
        vo->delayRecalculation = delay;
    }
    /// Hit points on the wall at grid y = 0, seen from outside (y = -1), spread over the wall.
    glm::vec3 HitCell(int i) const {
        const glm::ivec3 s = vo->Length();
        const int across = std::max(1, (s.x - 16) / 12);
        return {8 + 12 * (i % across), -1.0f, 8 + 12 * ((i / across) % std::max(1, (s.z - 16) / 12))};
    }
};

/// The plain search's cost for `searches` nearest-voxel searches at `cell` on a copy of the grid.
double FullScanSeconds(const Trelvik::VoxelData& grid, glm::vec3 cell, float limit, int searches) {
    Trelvik::VoxelData copy(grid.Size, grid.Blocks.Clone());
    const auto start = Clock::now();
    for (int n = 0; n < searches; ++n) {
        const int v = testing_support::NearestVoxelFullScan(copy, cell, limit);
        if (v == -1) break;
        copy.Blocks[static_cast<std::size_t>(v)].active = false;
    }
    return Seconds(start, Clock::now());
}

struct RunCase {
    Type type;
    float strength;
    int searches; ///< nearest-voxel searches the run makes (voxels for removal, fragments for type 2)
    bool job = true;
};

void RunBench(benchmark::State& state, const Model& model, RunCase c) {
    engine::jobs::SetWorkerLimit(1);
    Stage stage(model);
    if (!stage.Ready()) {
        state.SkipWithError("the model did not build");
        return;
    }
    Trelvik::VoxelObject& vo = *stage.vo;
    vo.destructionType = c.type;
    vo.delayRecalculation = false;
    vo.relativeSize = true;
    vo.destructionFRS->relativeFragmentScale = 2.5f; // strength 2: fragments of 5 voxels
    vo.destructionPFS->useJobFragmentation = c.job;
    int fragments = 0;
    if (c.type == Type::PreCalculatedFragments)
        fragments = CutIntoFragments(vo, model.size.x == 128 ? 10 : 7);
    stage.HoldRebuild();
    double fullScan = 0.0, run = 0.0;
    int i = 0;
    for (auto _ : state) {
        const glm::vec3 cell = stage.HitCell(i++);
        const glm::vec3 point = stage.World(cell);
        const int before = vo.ActiveCellCount();
        const auto start = Clock::now();
        vo.AddDestruction(c.strength, point, {0, 0, 1},
                          c.type == Type::PreCalculatedFragments ? 40.0f : -1.0f);
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        run += seconds;
        if (c.searches > 0)
            fullScan += FullScanSeconds(vo.Data(), cell, vo.destructionGS->maxVoxelDistance, c.searches);
        if (vo.ActiveCellCount() == before && c.type != Type::PreCalculatedFragments)
            state.SkipWithError("the run removed nothing");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["run_ms"] = run / n * 1e3;
    if (c.searches > 0) {
        state.counters["fullscan_ms"] = fullScan / n * 1e3;
        state.counters["fullscan_ratio"] = fullScan / run;
    }
    if (fragments) state.counters["prepared"] = fragments;
    engine::jobs::SetWorkerLimit(0);
}

/// The rebuild after a hit: `forced` takes it in one go (loadingTime 0); otherwise the job runs
/// between frames and only the main thread's part is timed.
void RebuildBench(benchmark::State& state, const Model& model, bool forced) {
    Stage stage(model);
    if (!stage.Ready()) {
        state.SkipWithError("the model did not build");
        return;
    }
    Trelvik::VoxelObject& vo = *stage.vo;
    vo.destructionType = Type::PassiveVoxelRemoval;
    vo.delayRecalculation = false;
    vo.loadingTime = forced ? 0 : 2;
    int i = 0;
    double collider = 0.0, startPart = 0.0;
    std::vector<double> worstFrames; // the longest frame of each rebuild
    for (auto _ : state) {
        double worst = 0.0;
        auto* filter = vo.MeshFiler();
        const auto old = filter->sharedMesh;
        const auto start = Clock::now();
        vo.AddDestruction(0.5f, stage.World(stage.HitCell(i++)), {0, 0, 1}); // 15 voxels, then the rebuild
        double seconds = Seconds(start, Clock::now());
        startPart += seconds;
        for (int frame = 0; frame < 10 && filter->sharedMesh == old; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16)); // the rest of a frame: the job runs
            const auto f = Clock::now();
            stage.world->Frame(0.016f);
            const double frameSeconds = Seconds(f, Clock::now());
            seconds += frameSeconds;
            if (!forced) worst = std::max(worst, frameSeconds);
        }
        if (filter->sharedMesh == old) state.SkipWithError("the rebuilt mesh never arrived");
        state.SetIterationTime(seconds);
        // The collider takes the new mesh in the next physics step.
        const auto f = Clock::now();
        stage.world->Frame(0.016f);
        const double colliderSeconds = Seconds(f, Clock::now());
        collider += colliderSeconds;
        if (!forced) worstFrames.push_back(std::max(worst, colliderSeconds));
    }
    state.counters["start_ms"] = startPart / static_cast<double>(state.iterations()) * 1e3;
    state.counters["collider_frame_ms"] = collider / static_cast<double>(state.iterations()) * 1e3;
    // The longest single frame of a rebuild (the frames up to the new mesh and the next one), as the
    // median and the 90th percentile over the rebuilds: one slow frame of the machine moves neither.
    if (!forced && !worstFrames.empty()) {
        std::sort(worstFrames.begin(), worstFrames.end());
        auto at = [&](double fraction) {
            return worstFrames[static_cast<std::size_t>(fraction *
                                                        static_cast<double>(worstFrames.size() - 1))];
        };
        state.counters["worst_frame_p50_ms"] = at(0.5) * 1e3;
        state.counters["worst_frame_p90_ms"] = at(0.9) * 1e3;
    }
}

constexpr float k200 = 200.0f / 30.0f + 1e-4f;               // floor(x * 30) = 200
constexpr float kTenPrepared = 10.0f * 3.5f / 30.0f + 1e-4f; // floor(x * 30 / 3.5) = 10

/// The island search after a 200-voxel blast that cuts nothing off the sculpted level.
void IslandsNoneBench(benchmark::State& state) {
    Stage stage(kSculpted);
    if (!stage.Ready()) {
        state.SkipWithError("the model did not build");
        return;
    }
    Trelvik::VoxelObject& vo = *stage.vo;
    stage.DetachingRemoval(); // the runs end without rebuilding: the search is timed on its own
    double cold = 0.0, warm = 0.0;
    int i = 0;
    const auto islandsBefore = Trelvik::IslandDetach::Totals().islands;
    for (auto _ : state) {
        // Blasts on the top of the model, where the floods have furthest to go to the ground.
        const glm::ivec3 s = vo.Length();
        const glm::vec3 cell(16 + (i * 23) % (s.x - 32), 16 + (i * 37) % (s.y - 32), s.z + 2);
        vo.AddDestruction(k200, stage.World(cell), {0, 0, -1}, 40.0f);
        const auto start = Clock::now();
        Trelvik::IslandDetach::Detach(vo);
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        (i++ == 0 ? cold : warm) += seconds;
    }
    if (Trelvik::IslandDetach::Totals().islands != islandsBefore)
        state.SkipWithError("a blast cut something off");
    state.counters["cold_ms"] = cold * 1e3;
    if (state.iterations() > 1)
        state.counters["warm_ms"] = warm / static_cast<double>(state.iterations() - 1) * 1e3;
}

/// The tower cut off its neck: the main thread's part of the detach and the frames until it shows.
/// `warm`: a blast that cuts nothing off has searched the object once before (its labels exist).
void TowerIslandBench(benchmark::State& state, bool warm) {
    double detach = 0.0, worst = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Stage stage(kTower);
        if (!stage.Ready()) {
            state.SkipWithError("the model did not build");
            return;
        }
        Trelvik::VoxelObject& vo = *stage.vo;
        vo.loadingTime = 2;
        vo.destructionGS->collisionStrength = 1.0f;
        stage.DetachingRemoval();
        if (warm) {
            vo.AddDestruction(4.0f, stage.World({4, 4, 2}), {0, 0, -1}, 3.0f); // a dent in the ground slab
            Trelvik::IslandDetach::Detach(vo);
        }
        vo.AddDestruction(8.0f, stage.World({63.5f, 63.5f, 2.5f}), {0, 0, 1}, 2.0f); // the 8 neck cells
        state.ResumeTiming();
        const auto islandsBefore = Trelvik::IslandDetach::Totals();
        const auto start = Clock::now();
        Trelvik::IslandDetach::Detach(vo);
        const double seconds = Seconds(start, Clock::now());
        detach += seconds;
        state.SetIterationTime(seconds);
        if (Trelvik::IslandDetach::Totals().cells - islandsBefore.cells != 32 * 32 * 98)
            state.SkipWithError("the tower did not come off whole");
        for (int frame = 0; frame < 12; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16)); // the rest of a frame: the jobs run
            const auto f = Clock::now();
            stage.world->Frame(0.016f);
            worst = std::max(worst, Seconds(f, Clock::now()));
        }
    }
    state.counters["detach_ms"] = detach / static_cast<double>(state.iterations()) * 1e3;
    state.counters["worst_frame_ms"] = worst * 1e3;
}


/// The bytes of the grids of the bodies that left `origin`.
std::int64_t IslandGridBytes(const Trelvik::VoxelObject& origin) {
    std::int64_t bytes = 0;
    for (engine::Component* c : engine::World::Current().AllComponents())
        if (auto* marker = dynamic_cast<Trelvik::IslandOrigin*>(c); marker && marker->origin.Get() == &origin)
            if (auto* piece = marker->GetComponent<Trelvik::VoxelObject>()) {
                const glm::ivec3 size = piece->Length();
                bytes += std::int64_t(size.x) * size.y * size.z * std::int64_t(sizeof(Trelvik::Voxel));
            }
    return bytes;
}

/// The memory 100 detached bodies take, against the bytes of the cells they hold: their grids, and
/// apart from them the heap each body costs besides its grid.
void HundredIslandsBench(benchmark::State& state) {
    double gridRatio = 0.0, detachRatio = 0.0, shownRatio = 0.0, detachObject = 0.0, shownObject = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Stage stage(kPillars);
        if (!stage.Ready()) {
            state.SkipWithError("the model did not build");
            return;
        }
        Trelvik::VoxelObject& vo = *stage.vo;
        vo.destructionGS->collisionStrength = 1.0f;
        stage.DetachingRemoval();
        // A dent in the slab searched first, so that the search's own labels are in place before
        // the heap is read.
        vo.AddDestruction(1.0f, stage.World({1, 1, 0}), {0, 0, 1}, 0.6f);
        Trelvik::IslandDetach::Detach(vo);
        for (int py = 0; py < 10; ++py)
            for (int px = 0; px < 10; ++px)
                vo.AddDestruction(1.0f, stage.World({6 * px + 2, 6 * py + 2, 2}), {0, 0, 1}, 0.6f);
        const auto before = Trelvik::IslandDetach::Totals();
        const std::int64_t heapBefore = engine::platform::HeapInUseBytes();
        state.ResumeTiming();
        const auto start = Clock::now();
        Trelvik::IslandDetach::Detach(vo);
        state.SetIterationTime(Seconds(start, Clock::now()));
        const std::int64_t heapDetached = engine::platform::HeapInUseBytes();
        const auto after = Trelvik::IslandDetach::Totals();
        const std::int64_t islands = after.islands - before.islands;
        if (islands != 100) state.SkipWithError("not every pillar came off");
        for (int frame = 0; frame < 6; ++frame) stage.world->Frame(0.016f);
        const std::int64_t heapShown = engine::platform::HeapInUseBytes();
        const double cellBytes = static_cast<double>(after.cells - before.cells) * sizeof(Trelvik::Voxel);
        const auto gridBytes = static_cast<double>(IslandGridBytes(vo));
        gridRatio = gridBytes / cellBytes;
        detachRatio = static_cast<double>(heapDetached - heapBefore) / cellBytes;
        shownRatio = static_cast<double>(heapShown - heapBefore) / cellBytes;
        const auto perObject = [&](std::int64_t heap) {
            return (static_cast<double>(heap - heapBefore) - gridBytes) / static_cast<double>(islands) / 1024.0;
        };
        detachObject = perObject(heapDetached);
        shownObject = perObject(heapShown);
    }
    state.counters["grid_ratio"] = gridRatio;
    state.counters["heap_ratio_detach"] = detachRatio;
    state.counters["heap_ratio_shown"] = shownRatio;
    state.counters["object_kb_detach"] = detachObject;
    state.counters["object_kb_shown"] = shownObject;
}

void BM_Building(benchmark::State& state, RunCase c) {
    RunBench(state, kBuilding, c);
}
void BM_Block(benchmark::State& state, RunCase c) {
    RunBench(state, kBlock, c);
}

#define DESTRUCTION_CASES(GRID)                                                                              \
    BENCHMARK_CAPTURE(BM_##GRID, remove15, RunCase{Type::PassiveVoxelRemoval, 0.5f, 15})                     \
        ->UseManualTime()                                                                                    \
        ->Iterations(40)                                                                                     \
        ->Unit(benchmark::kMicrosecond);                                                                     \
    BENCHMARK_CAPTURE(BM_##GRID, remove200, RunCase{Type::PassiveVoxelRemoval, k200, 200})                   \
        ->UseManualTime()                                                                                    \
        ->Iterations(20)                                                                                     \
        ->Unit(benchmark::kMicrosecond);                                                                     \
    BENCHMARK_CAPTURE(BM_##GRID, fragments10, RunCase{Type::FragmentationRemoval, 2.0f, 10})                 \
        ->UseManualTime()                                                                                    \
        ->Iterations(20)                                                                                     \
        ->Unit(benchmark::kMicrosecond);                                                                     \
    BENCHMARK_CAPTURE(BM_##GRID, prepared10Job,                                                              \
                      RunCase{Type::PreCalculatedFragments, kTenPrepared, 0, true})                          \
        ->UseManualTime()                                                                                    \
        ->Iterations(20)                                                                                     \
        ->Unit(benchmark::kMicrosecond);                                                                     \
    BENCHMARK_CAPTURE(BM_##GRID, prepared10Main,                                                             \
                      RunCase{Type::PreCalculatedFragments, kTenPrepared, 0, false})                         \
        ->UseManualTime()                                                                                    \
        ->Iterations(20)                                                                                     \
        ->Unit(benchmark::kMicrosecond)

DESTRUCTION_CASES(Building);
DESTRUCTION_CASES(Block);

BENCHMARK(IslandsNoneBench)
    ->Name("sculptedIslandsNone")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(HundredIslandsBench)
    ->Name("hundredIslands")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TowerIslandBench, towerIslandDetachCold, false)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TowerIslandBench, towerIslandDetachWarm, true)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Enough rebuilds for a median and a 90th percentile that one slow frame does not decide.
constexpr int kRebuilds = 21;
BENCHMARK_CAPTURE(RebuildBench, buildingRebuildMain, kBuilding, false)
    ->UseManualTime()
    ->Iterations(kRebuilds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildBench, buildingRebuildTotal, kBuilding, true)
    ->UseManualTime()
    ->Iterations(kRebuilds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildBench, sculptedRebuildMain, kSculpted, false)
    ->UseManualTime()
    ->Iterations(kRebuilds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildBench, sculptedRebuildTotal, kSculpted, true)
    ->UseManualTime()
    ->Iterations(kRebuilds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildBench, blockRebuildMain, kBlock, false)
    ->UseManualTime()
    ->Iterations(kRebuilds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildBench, blockRebuildTotal, kBlock, true)
    ->UseManualTime()
    ->Iterations(kRebuilds)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
