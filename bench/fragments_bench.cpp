// Prepared fragments: the carving of a model without a fragment file (the plain two full scans per
// fragment against the seed structure and sphere box, in the same run, with their ratio), the build
// of a prepared-fragments object of that size from its file, and what 2,000 hidden fragments cost a
// frame (a frame with them against the same frame without them), on sculpted 64³ models with the
// game's default radii 2..5.
//
//   build/bin/fragments_bench                       # the comparison tables, then the warm cases
//   build/bin/fragments_bench --benchmark_filter=build   # one case alone, without the tables
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderService.h"
#include "engine/scene/Primitives.h"
#include "tests/voxel/fragments/ReferencePartition.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/FragmentFile.h"
#include "voxel/fragments/FragmentPartition.h"
#include "voxel/grid/GridIndex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Trelvik::VoxelData;

struct Model {
    std::string name;
    VoxelData grid;
    long long active = 0;
};

Model Make(std::string name, glm::ivec3 size, const std::function<bool(int, int, int)>& solid) {
    Trelvik::VoxelArray cells(static_cast<std::size_t>(size.x) * size.y * size.z);
    long long active = 0;
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const bool on = solid(x, y, z);
                cells[static_cast<std::size_t>(x + size.x * (y + size.y * z))] =
                    Trelvik::Voxel(glm::vec4(120, 130, 140, 255), on);
                active += on;
            }
    return {std::move(name), VoxelData(size, cells), active};
}

/// Sculpted models of the size a level structure has: a rolling terrain, and a keep with hollow
/// floors, windows, battlements and a round tower (walls one to two cells thick, like built models).
const std::vector<Model>& Models() {
    static const std::vector<Model> models = [] {
        std::vector<Model> m;
        m.push_back(Make("terrain64", {64, 64, 64}, [](int x, int y, int z) {
            const int h = 24 + int(10 * std::sin(x / 9.0) * std::cos(y / 7.0) + 6 * std::sin((x + y) / 13.0));
            return z < h;
        }));
        m.push_back(Make("keep64", {64, 64, 64}, [](int x, int y, int z) {
            const double dx = x - 46.5, dy = y - 46.5, r = std::sqrt(dx * dx + dy * dy);
            if (r < 12 && r > 9.5 && z < 62) return !(z % 10 > 4 && z % 10 < 8 && std::abs(dx) < 2);
            const bool inKeep = x >= 4 && x < 44 && y >= 4 && y < 44;
            if (!inKeep) return z == 0;
            const bool wall = x < 6 || x >= 42 || y < 6 || y >= 42;
            const bool window = z % 12 >= 4 && z % 12 <= 8 && (x % 7 == 3 || y % 7 == 3);
            if (wall && z < 48) return !window;
            if (wall && z < 52) return (x + y) % 4 < 2; // battlements
            return z < 48 && z % 12 == 0;               // floors
        }));
        return m;
    }();
    return models;
}

constexpr float radiusMin = 2.0f, radiusMax = 5.0f;

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Cold, in this fresh process: each carving once, checked against the other, with the ratio.
void ComparePartitions() {
    std::printf("\nCarving without a fragment file, radii %.0f..%.0f, seed 1, main thread, first run in this "
                "process:\n",
                radiusMin, radiusMax);
    std::printf("%-10s %8s %10s %14s %12s %8s\n", "model", "active", "fragments", "full scans ms", "ours ms",
                "ratio");
    for (const Model& model : Models()) {
        reference::Result plain;
        Trelvik::FragmentPartition ours;
        engine::Random::InitState(1);
        const double oursMs = Milliseconds(
            [&] { ours = Trelvik::FragmentPartition::Compute(model.grid, radiusMin, radiusMax); });
        engine::Random::InitState(1);
        const double plainMs =
            Milliseconds([&] { plain = reference::Partition(model.grid, radiusMin, radiusMax); });
        const bool same =
            plain.fragments == ours.fragments && plain.countLimitReached == ours.countLimitReached;
        std::printf("%-10s %8lld %10zu %14.1f %12.2f %7.0fx%s\n", model.name.c_str(), model.active,
                    ours.fragments.size(), plainMs, oursMs, plainMs / oursMs, same ? "" : "  MISMATCH");
    }
}

void Partition(benchmark::State& state, const Model& model, bool plain) {
    std::size_t fragments = 0;
    for (auto _ : state) {
        engine::Random::InitState(1);
        if (plain)
            fragments = reference::Partition(model.grid, radiusMin, radiusMax).fragments.size();
        else
            fragments =
                Trelvik::FragmentPartition::Compute(model.grid, radiusMin, radiusMax).fragments.size();
    }
    state.counters["fragments"] = double(fragments);
    state.counters["cells/s"] =
        benchmark::Counter(double(model.active), benchmark::Counter::kIsIterationInvariantRate);
}

/// A temporary asset folder holding each model as a VOX file with its fragment file (the game's
/// carving with radii 2..5, seed 1) beside it, plus "keep64_many": the keep with exactly 2,000
/// smaller fragments, and "keep64_plain": the keep without a file.
class AssetFolder {
public:
    AssetFolder() : root(std::filesystem::temp_directory_path() / "fragments_bench_assets") {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "models");
        for (const Model& model : Models()) {
            Write(model, model.name);
            engine::Random::InitState(1);
            WriteFragments(model.name,
                           Trelvik::FragmentPartition::Compute(model.grid, radiusMin, radiusMax).fragments);
        }
        const Model& keep = Models()[1];
        Write(keep, "keep64_many");
        Write(keep, "keep64_plain");
        engine::Random::InitState(1);
        Trelvik::FragmentList many = Trelvik::FragmentPartition::Compute(keep.grid, 1.0f, 1.8f).fragments;
        many.resize(std::min<std::size_t>(many.size(), hiddenFragments));
        WriteFragments("keep64_many", many);
        engine::Assets::Mount(root.string());
    }
    ~AssetFolder() {
        engine::Assets::Unmount();
        std::filesystem::remove_all(root);
    }
    static constexpr std::size_t hiddenFragments = 2000;

private:
    void Write(const Model& model, const std::string& name) const {
        Pelmaro::VoxWriter writer;
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        const glm::ivec3 size = model.grid.Size;
        for (int i = 0; i < model.grid.Blocks.Length(); ++i)
            if (model.grid.Blocks[std::size_t(i)].active) {
                const glm::ivec3 p(Trelvik::GridIndex::To3D(i, size.x, size.y));
                cells.push_back(
                    {std::uint8_t(p.x), std::uint8_t(p.y), std::uint8_t(p.z), std::uint8_t(1 + p.z / 8)});
            }
        writer.PlaceModel(writer.AddModel(size, std::move(cells)), {0, 0, 0});
        writer.Save(root / "models" / (name + ".vox"));
    }
    void WriteFragments(const std::string& name, const Trelvik::FragmentList& fragments) const {
        std::ofstream(root / "models" / (name + "_0.txt"), std::ios::binary)
            << Trelvik::FragmentFile::Format(fragments);
    }
    std::filesystem::path root;
};

AssetFolder& Assets() {
    static AssetFolder folder;
    return folder;
}

Trelvik::VoxelObject& PlaceStructure(engine::World& world, const std::string& model, bool prepared) {
    auto& object = world.ActiveScene().CreateGameObject("Keep");
    auto& voxels = object.AddComponent<Trelvik::VoxelObject>();
    voxels.path = "models/" + model + ".vox";
    voxels.destructible = prepared;
    voxels.destructionType = Trelvik::VoxelObject::DestructionType::PreCalculatedFragments;
    voxels.loadingTime = 0;
    return voxels;
}

/// The frame in which a prepared-fragments object builds from its file: grid, every fragment object
/// with its mesh, collider and body, and the main mesh (loadingTime 0 takes it in the same frame).
void BuildFromFile(benchmark::State& state, const Model& model) {
    engine::Log::SetConsoleEnabled(false);
    Assets();
    engine::World world;
    world.AddService(std::make_unique<engine::PhysicsWorld>());
    std::size_t fragments = 0;
    for (auto _ : state) {
        auto& voxels = PlaceStructure(world, model.name, true);
        world.Frame(1.0f / 60.0f);
        state.PauseTiming();
        fragments = voxels.FragmentsT().size();
        if (!voxels.MeshFiler() || !voxels.MeshFiler()->sharedMesh || fragments == 0)
            state.SkipWithError("the object did not build with its fragments");
        world.DestroyNow(voxels.gameObject());
        world.Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
    state.counters["fragments"] = double(fragments);
    state.counters["fragments/s"] =
        benchmark::Counter(double(fragments), benchmark::Counter::kIsIterationInvariantRate);
}

/// A level's frame: the keep standing under a camera and a light, with physics and the renderer.
/// `prepared` builds it with 2,000 hidden fragments; otherwise the same keep without any.
struct FrameScene {
    Trelvik::VoxelObject* keep = nullptr;

    void Build(engine::World& world, bool prepared) {
        keep = &PlaceStructure(world, prepared ? "keep64_many" : "keep64_plain", prepared);
        for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60.0f); // built, mesh set, collider cooked
    }
    void Tear(engine::World& world) {
        world.DestroyNow(keep->gameObject());
        world.Frame(1.0f / 60.0f);
    }
};

constexpr int debrisCubes = 150;

double MedianFrameMs(engine::World& world, int frames) {
    std::vector<double> ms;
    ms.reserve(std::size_t(frames));
    for (int i = 0; i < frames; ++i) ms.push_back(Milliseconds([&] { world.Frame(1.0f / 60.0f); }));
    std::nth_element(ms.begin(), ms.begin() + frames / 2, ms.end());
    return ms[std::size_t(frames / 2)];
}

/// The same frame with and without the hidden fragments, in alternating rounds so that drift in
/// the machine's load falls on both alike; the median frame of each round, then the median round.
void CompareFrames(engine::RenderBackend backend, const char* label) {
    engine::Log::SetConsoleEnabled(false);
    Assets();
    engine::World world;
    engine::RenderOptions options;
    options.backend = backend;
    auto render = engine::CreateRenderService(options);
    if (backend != engine::RenderBackend::Null && !render->HasGpu()) {
        std::printf("%-28s (no GL context here; skipped)\n", label);
        return;
    }
    world.AddService(std::make_unique<engine::PhysicsWorld>());
    world.AddService(std::move(render));
    auto& cam = world.ActiveScene().CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({32, 60, -60});
    cam.transform().LookAt({32, 20, -32});
    cam.AddComponent<engine::Camera>().farClipPlane = 300.0f;
    auto& sun = world.ActiveScene().CreateGameObject("Sun");
    sun.transform().SetRotation(engine::Quat::LookRotation(glm::normalize(glm::vec3(-0.5f, -1, 0.3f))));
    sun.AddComponent<engine::Light>();
    // What a level holds beside its structure after a blast: the ground and debris lying on it.
    auto& ground = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    ground.transform().SetPosition({32, -1, -32});
    ground.transform().SetLocalScale({200, 1, 200});
    for (int i = 0; i < debrisCubes; ++i) {
        auto& cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
        cube.transform().SetPosition({-10.0f - float(i % 10) * 1.5f, 0.5f + float(i / 10) * 1.2f, -20.0f});
        cube.AddComponent<engine::Rigidbody>().SetMass(0.1f);
    }
    for (int i = 0; i < 300; ++i) world.Frame(1.0f / 60.0f); // the debris settles

    const int rounds = backend == engine::RenderBackend::Null ? 9 : 5;
    const int frames = backend == engine::RenderBackend::Null ? 400 : 60;
    std::vector<double> without, with;
    std::size_t hidden = 0;
    int components[2] = {0, 0};
    for (int round = 0; round < rounds; ++round)
        for (bool prepared : {false, true}) {
            FrameScene scene;
            scene.Build(world, prepared);
            if (prepared) hidden = scene.keep->FragmentsT().size();
            components[prepared] = world.ComponentCount();
            (prepared ? with : without).push_back(MedianFrameMs(world, frames));
            scene.Tear(world);
        }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double a = median(without), b = median(with);
    std::printf("%-28s %10.3f %10.3f %+8.1f%%   (%zu hidden fragments; %d against %d components)\n", label, a,
                b, (b - a) / a * 100.0, hidden, components[1], components[0]);
}

void CompareFrames() {
    std::printf(
        "\nA frame of the level (the keep standing, the ground, %d debris cubes at rest), without and with "
        "%zu hidden fragments:\n",
        debrisCubes, AssetFolder::hiddenFragments);
    std::printf("%-28s %10s %10s %9s\n", "renderer", "without ms", "with ms", "change");
    CompareFrames(engine::RenderBackend::Null, "null (engine and physics)");
    CompareFrames(engine::RenderBackend::Offscreen, "offscreen GL (llvmpipe)");
}

} // namespace

int main(int argc, char** argv) {
    // A filtered run is after one case: the tables only come with the whole program.
    const bool filtered = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_filter");
    });
    if (!filtered) {
        ComparePartitions();
        CompareFrames();
    }
    for (const Model& model : Models()) {
        const Model* m = &model;
        benchmark::RegisterBenchmark(("partition/fullScans/" + model.name).c_str(), [=](benchmark::State& s) {
            Partition(s, *m, true);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("partition/ours/" + model.name).c_str(), [=](benchmark::State& s) {
            Partition(s, *m, false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("build/fromFile/" + model.name).c_str(), [=](benchmark::State& s) {
            BuildFromFile(s, *m);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
