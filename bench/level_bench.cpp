// A 64×64×64 level model from file bytes to a standing mesh with its collider, the way a level
// loads: read the file, convert the model to a grid, build the first (Safe) mesh, and build the
// triangle collider in the physics world. Each phase is also timed on its own.
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshFilter.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/grid/VoxToVoxelData.h"
#include "voxel/VoxelObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

/// A hilly block of ground with a few colour bands: about half of the 64³ cells are solid.
std::vector<std::uint8_t> LevelModelBytes() {
    Pelmaro::VoxWriter writer;
    std::vector<Pelmaro::VoxWriter::Cell> cells;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int height = 24 + static_cast<int>(10 * std::sin(x * 0.19) + 8 * std::cos(y * 0.23));
            for (int z = 0; z < height; ++z)
                cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(z), static_cast<std::uint8_t>(1 + z / 8)});
        }
    int id = writer.AddModel({64, 64, 64}, std::move(cells));
    writer.PlaceModel(id, {0, 0, 32}, "level");
    return writer.ToBytes();
}

const std::vector<std::uint8_t>& Bytes() {
    static const auto bytes = LevelModelBytes();
    return bytes;
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Pelmaro::Pelmaro::Read(Bytes()));
}

void BM_Grid(benchmark::State& state) {
    auto file = Pelmaro::Pelmaro::Read(Bytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]));
}

void BM_FirstMesh(benchmark::State& state) {
    auto file = Pelmaro::Pelmaro::Read(Bytes());
    auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]);
    std::size_t triangles = 0;
    for (auto _ : state) {
        Trelvik::MeshBuilderSafe builder;
        builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
        auto mesh = builder.GetVoxelObject(false);
        triangles = mesh->Indices().size() / 3;
        builder.Dispose();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_Collider(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    world.AddService(std::make_unique<engine::PhysicsWorld>());
    auto file = Pelmaro::Pelmaro::Read(Bytes());
    auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]);
    Trelvik::MeshBuilderSafe builder;
    builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
    auto mesh = builder.GetVoxelObject(false);
    builder.Dispose();
    auto& collider = world.ActiveScene().CreateGameObject("level").AddComponent<engine::MeshCollider>();
    for (auto _ : state) {
        collider.SetSharedMesh(nullptr);
        collider.SetSharedMesh(mesh);
        world.Frame(0.02f); // the shape is built in the physics step
    }
}

/// The whole road through the voxel object: place it, run the frame that builds it (loadingTime 0
/// takes the mesh in that frame) and the frame whose physics step builds the collider.
void BM_VoxelObjectLoad(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    auto folder = std::filesystem::temp_directory_path() / "level_bench_assets";
    std::filesystem::create_directories(folder / "models");
    {
        std::FILE* f = std::fopen((folder / "models/level.vox").c_str(), "wb");
        std::fwrite(Bytes().data(), 1, Bytes().size(), f);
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

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Collider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoxelObjectLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
