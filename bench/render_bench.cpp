// The renderer's submission on the CPU: 300 voxel-like meshes of 2,000 triangles each, lit with a
// shadow-casting sun, drawn offscreen. The timed part is RenderService::Render (gathering, culling,
// uploads and the GL calls of the shadow and main passes), its CPU time on the rendering thread;
// the GPU's work is drained between frames, and the submission's wall time is shown beside it.
// And a big level mesh drawn frame after frame the way the game runs (nothing reads the pixels):
// the memory the driver holds must stay flat however far its rasteriser falls behind (run it with
// `taskset -c 0,1` to see a slow one). And that mesh sent again every frame, packed and in the full
// float layout: the upload's CPU time and the bytes the GPU holds per quad.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PackedMesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {
std::atomic<long> allocations{0};
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Counts heap allocations so that the benchmark can show the submission makes none in steady state.
void* operator new(std::size_t size) { // NOLINT: replaces the global allocator to count
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
} // NOLINT
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
} // NOLINT
#pragma GCC diagnostic pop

namespace {

/// 1,000 quads (2,000 triangles) of a stepped voxel surface, 20 × 50 cells, with colours and normals.
std::shared_ptr<engine::Mesh> VoxelPatch(int seed) {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> colours;
    std::vector<std::uint32_t> indices;
    for (int z = 0; z < 50; ++z)
        for (int x = 0; x < 20; ++x) {
            float h = static_cast<float>((x * 7 + z * 13 + seed * 5) % 4) * 0.25f;
            auto base = static_cast<std::uint32_t>(positions.size());
            glm::vec3 p(x * 0.1f, h, z * 0.04f);
            for (glm::vec3 c : {glm::vec3(0, 0, 0), glm::vec3(0.1f, 0, 0), glm::vec3(0.1f, 0, 0.04f),
                                glm::vec3(0, 0, 0.04f)}) {
                positions.push_back(p + c);
                normals.push_back({0, 1, 0});
                colours.push_back({0.3f + 0.1f * (seed % 5), 0.5f, 0.4f + h * 0.3f, 1});
            }
            for (std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) indices.push_back(base + i);
        }
    auto mesh = std::make_shared<engine::Mesh>("Patch");
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    mesh->SetColors(colours);
    mesh->SetNormals(normals);
    mesh->RecalculateBounds();
    return mesh;
}

/// Resident memory of this process in MB.
double ResidentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// A wall of 256 × 160 stepped voxel faces (about 41,000 quads, 164,000 vertices), as many as the
/// biggest level's mesh, standing across the view. Laid out as the voxel mesher lays a mesh out: in
/// grid units (corners on half steps, the object's scale makes them 0.5 here), axis normals, byte
/// colours with alpha 255, corner UVs, so that it packs; with `packable` false its colours fall
/// between bytes and it goes up in the full float layout.
std::shared_ptr<engine::Mesh> LevelWall(bool packable = true) {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> colours;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 256; ++x) {
            float depth = static_cast<float>((x * 7 + y * 13) % 5);
            auto base = static_cast<std::uint32_t>(positions.size());
            glm::vec3 p(x - 0.5f, y - 0.5f, depth - 0.5f);
            const glm::vec4 colour(packable ? (128 + 25 * (x % 4)) / 255.0f : 0.5f + 0.1f * (x % 4),
                                   128 / 255.0f, (102 + 25 * (y % 3)) / 255.0f, 255.0f);
            for (glm::vec3 c :
                 {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 1, 0), glm::vec3(0, 1, 0)}) {
                positions.push_back(p + c);
                normals.push_back({0, 0, -1});
                colours.push_back(colour);
                uvs.push_back({c.x, c.y});
            }
            for (std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) indices.push_back(base + i);
        }
    auto mesh = std::make_shared<engine::Mesh>("Wall");
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    mesh->SetColors(colours);
    mesh->SetUVs(uvs);
    mesh->SetNormals(normals);
    mesh->RecalculateBounds();
    return mesh;
}

/// Adds the offscreen renderer to `world` with its main camera at `eye` looking at `target` and,
/// when `sunDirection` is given, a sun shining along it. Null (and the bench skipped) when there is
/// no GL context.
engine::RenderService* OpenOffscreenView(benchmark::State& state, engine::World& world, glm::vec3 eye,
                                         glm::vec3 target, float farClip,
                                         std::optional<glm::vec3> sunDirection) {
    engine::Log::SetConsoleEnabled(false);
    engine::RenderOptions options;
    options.backend = engine::RenderBackend::Offscreen;
    auto service = engine::CreateRenderService(options);
    if (!service->HasGpu()) {
        state.SkipWithError("no GL context for the offscreen renderer");
        return nullptr;
    }
    engine::RenderService* render = service.get();
    world.AddService(std::move(service));
    auto& cam = world.ActiveScene().CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition(eye);
    cam.transform().LookAt(target);
    cam.AddComponent<engine::Camera>().farClipPlane = farClip;
    if (sunDirection) {
        auto& sun = world.ActiveScene().CreateGameObject("Sun");
        sun.transform().SetRotation(engine::Quat::LookRotation(glm::normalize(*sunDirection)));
        sun.AddComponent<engine::Light>();
    }
    return render;
}

void BM_FreeRunningLevelMesh(benchmark::State& state) {
    engine::World world;
    if (!OpenOffscreenView(state, world, {64, 40, -150}, {64, 40, 0}, 400.0f, glm::vec3(-0.5f, -1, 0.8f)))
        return;
    auto& wall = world.ActiveScene().CreateGameObject("Wall");
    wall.transform().SetLocalScale(glm::vec3(0.5f));
    wall.AddComponent<engine::MeshFilter>().sharedMesh = LevelWall();
    wall.AddComponent<engine::MeshRenderer>().material = engine::Material::Create("Lit");
    for (int i = 0; i < 10; ++i) world.Frame(1.0f / 60.0f); // upload, shaders, first frames queued
    double start = ResidentMb(), peak = start;
    long frames = 0;
    auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f);
        peak = std::max(peak, ResidentMb());
        ++frames;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.counters["frame_ms"] = 1e3 * seconds / static_cast<double>(std::max(frames, 1L));
    state.counters["rss_start_mb"] = start;
    state.counters["rss_growth_mb"] = peak - start;
}
// A fixed count of frames, enough for a driver that queues without bound to show it.
BENCHMARK(BM_FreeRunningLevelMesh)->Unit(benchmark::kMillisecond)->Iterations(150);

void BM_SubmitVoxelFrame(benchmark::State& state) {
    // Mesa's software rasteriser runs vertex work inside the draw calls of the calling thread; its GL
    // thread moves that "GPU" work off our thread, so the CPU time below is our submission alone.
    setenv("mesa_glthread", "true", 0);
    engine::World world;
    engine::RenderService* offscreen =
        OpenOffscreenView(state, world, {15, 25, -20}, {15, 0, 12}, 200.0f, glm::vec3(-0.5f, -1, 0.3f));
    if (!offscreen) return;
    engine::RenderService& render = *offscreen;
    auto material = engine::Material::Create("Lit");
    for (int i = 0; i < 300; ++i) {
        auto& go = world.ActiveScene().CreateGameObject("Voxels");
        go.transform().SetPosition({(i % 15) * 2.2f, 0, (i / 15) * 2.2f});
        go.AddComponent<engine::MeshFilter>().sharedMesh = VoxelPatch(i);
        auto& r = go.AddComponent<engine::MeshRenderer>();
        r.material = material;
        r.shadowCastingMode = engine::ShadowCastingMode::TwoSided;
    }
    world.Frame(1.0f / 60.0f); // first frame uploads every mesh
    render.ReadPixels();

    double submitted = 0.0, wall = 0.0;
    long allocs = 0;
    int frames = 0;
    for (auto _ : state) {
        long before = allocations.load();
        render.Render(world);
        allocs += allocations.load() - before;
        // The figure is the submission's CPU time: the wall time of Render also holds the waits for
        // the rasteriser (a full GL-thread queue, a buffer still in use), which are the GPU's.
        const double cpuMs = render.Stats().submissionMs;
        state.SetIterationTime(cpuMs / 1000.0);
        submitted += cpuMs;
        wall += render.Stats().submissionWallMs;
        ++frames;
        render.EndFrame(world);
        render.ReadPixels(); // drains the rasteriser before the next frame
    }
    const auto& s = render.Stats();
    state.counters["submit_cpu_ms"] = submitted / std::max(frames, 1);
    state.counters["submit_wall_ms"] = wall / std::max(frames, 1);
    state.counters["draws_main"] = s.meshDrawCalls;
    state.counters["draws_shadow"] = s.shadowDrawCalls;
    state.counters["uploads"] = s.meshUploads;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / std::max(frames, 1);
    state.SetItemsProcessed(state.iterations() * 300);
}
// A fixed count of frames: the timed part is a small share of each (the rasteriser drains after it).
BENCHMARK(BM_SubmitVoxelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);

/// The level-sized wall sent to the GPU again every frame (as after a rebuild), packed at upload
/// (argument 1), packed beforehand as a mesh build hands it over (2, only the bytes are copied in
/// the frame) or in the full float layout (0): the submission's CPU time with the upload in it, and
/// the bytes the GPU holds per quad.
void BM_UploadLevelMesh(benchmark::State& state) {
    setenv("mesa_glthread", "true", 0);
    engine::World world;
    engine::RenderService* offscreen =
        OpenOffscreenView(state, world, {64, 40, -150}, {64, 40, 0}, 400.0f, {});
    if (!offscreen) return;
    engine::RenderService& render = *offscreen;
    auto& wall = world.ActiveScene().CreateGameObject("Wall");
    wall.transform().SetLocalScale(glm::vec3(0.5f));
    // 2: packed before the frame, as a mesh build now hands its mesh over (off the main thread).
    const bool packedByBuild = state.range(0) == 2;
    auto mesh = LevelWall(state.range(0) != 0);
    wall.AddComponent<engine::MeshFilter>().sharedMesh = mesh;
    wall.AddComponent<engine::MeshRenderer>().material = engine::Material::Create("Lit");
    world.Frame(1.0f / 60.0f);
    render.ReadPixels();
    double submitted = 0.0;
    int frames = 0;
    for (auto _ : state) {
        mesh->SetBounds(mesh->GetBounds()); // a new version: sent again
        if (packedByBuild) {
            auto packed = std::make_shared<engine::PackedMesh>();
            if (engine::PackedMesh::Pack(*mesh, *packed)) mesh->SetPackedForm(std::move(packed));
        }
        render.Render(world);
        const double cpuMs = render.Stats().submissionMs;
        state.SetIterationTime(cpuMs / 1000.0);
        submitted += cpuMs;
        ++frames;
        render.EndFrame(world);
        render.ReadPixels();
    }
    const double quads = static_cast<double>(mesh->Indices().size() / 6);
    state.counters["submit_cpu_ms"] = submitted / std::max(frames, 1);
    state.counters["gpu_bytes_per_quad"] = static_cast<double>(engine::PackedMesh::GpuBytes(*mesh)) / quads;
    state.counters["quads"] = quads;
}
BENCHMARK(BM_UploadLevelMesh)
    ->Arg(2)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace

BENCHMARK_MAIN();
