// Cost of one physics step with 300 voxel fragments (convex hulls of 2 to 9 voxels) thrown at a static
// triangle-mesh floor and tower: while they fly and collide, and once they have settled.
// Three kinds of static meshes: "cube soup" (a dense floor grid, and a tower with six triangles pairs
// per voxel, faces between voxels included, taken as they are: the hardest case for the narrow phase),
// the game's own greedy voxel meshes of the same floor and tower as their colliders take them (flat
// faces merged: what a level's colliders are), and the same greedy meshes' own triangles.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/grid/VoxelData.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr int kFragments = 300;
constexpr float kStep = 0.02f;

std::shared_ptr<engine::Mesh> CubesMesh(const std::vector<glm::ivec3>& cells) {
    struct Face {
        glm::vec3 origin, u, v;
    };
    static const std::array<Face, 6> faces{{
        {{0.5f, -0.5f, -0.5f}, {0, 1, 0}, {0, 0, 1}},
        {{-0.5f, -0.5f, -0.5f}, {0, 0, 1}, {0, 1, 0}},
        {{-0.5f, 0.5f, -0.5f}, {0, 0, 1}, {1, 0, 0}},
        {{-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}},
        {{-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}},
        {{-0.5f, -0.5f, -0.5f}, {0, 1, 0}, {1, 0, 0}},
    }};
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    for (const glm::ivec3& cell : cells)
        for (const Face& f : faces) {
            auto base = static_cast<std::uint32_t>(positions.size());
            glm::vec3 o = glm::vec3(cell) + f.origin;
            positions.insert(positions.end(), {o, o + f.u, o + f.u + f.v, o + f.v});
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

std::shared_ptr<engine::Mesh> FloorMesh(int cells, float spacing) {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    float half = cells * spacing * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) positions.push_back({x * spacing - half, 0.0f, z * spacing - half});
    auto at = [cells](int x, int z) { return static_cast<std::uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                           at(x + 1, z + 1), at(x + 1, z)});
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

/// The game's greedy mesh of a set of cells inside a box of `size` cells, positioned at the cells' own
/// coordinates (cell centres at integers, as the voxel object's meshes are).
std::shared_ptr<engine::Mesh> GreedyMesh(const std::vector<glm::ivec3>& cells, glm::ivec3 size) {
    Trelvik::VoxelData grid(size, Trelvik::VoxelArray(static_cast<std::size_t>(size.x * size.y * size.z)));
    for (const glm::ivec3& c : cells)
        grid.Blocks[static_cast<std::size_t>(c.x + size.x * (c.y + size.y * c.z))] =
            Trelvik::Voxel(glm::vec4(200, 200, 200, 255), true);
    Trelvik::MeshBuilderSafe builder;
    builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
    auto mesh = builder.GetVoxelObject(true);
    builder.Dispose();
    return mesh;
}

// A connected piece of 2 to 9 voxels grown by random steps.
std::vector<glm::ivec3> RandomPiece(std::mt19937& rng) {
    static const std::array<glm::ivec3, 6> steps{
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    int count = std::uniform_int_distribution<int>(2, 9)(rng);
    std::vector<glm::ivec3> cells{{0, 0, 0}};
    auto less = [](const glm::ivec3& a, const glm::ivec3& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    };
    std::set<glm::ivec3, decltype(less)> taken(less);
    taken.insert(cells[0]);
    while (static_cast<int>(cells.size()) < count) {
        glm::ivec3 from = cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(rng)];
        glm::ivec3 next = from + steps[std::uniform_int_distribution<int>(0, 5)(rng)];
        if (taken.insert(next).second) cells.push_back(next);
    }
    return cells;
}

struct Scene {
    std::unique_ptr<engine::World> world;
    engine::PhysicsWorld* physics = nullptr;

    enum class Statics { CubeSoup, Greedy, GreedyOwnTriangles };

    explicit Scene(Statics statics = Statics::CubeSoup) {
        const bool greedyStatics = statics != Statics::CubeSoup;
        const bool merged = statics == Statics::Greedy;
        engine::Log::SetConsoleEnabled(false);
        world = std::make_unique<engine::World>();
        auto service = std::make_unique<engine::PhysicsWorld>();
        physics = service.get();
        world->AddService(std::move(service));
        auto& scene = world->ActiveScene();

        auto& floor = scene.CreateGameObject("Floor");
        if (greedyStatics) {
            // An 80 × 80 slab of voxels one cell thick, its top at y = 0 like the grid floor.
            std::vector<glm::ivec3> slab;
            for (int z = 0; z < 80; ++z)
                for (int x = 0; x < 80; ++x) slab.push_back({x, 0, z});
            floor.transform().SetPosition({-39.5f, -0.5f, -39.5f});
            auto& collider = floor.AddComponent<engine::MeshCollider>();
            collider.SetMergesFlatFaces(merged);
            collider.SetSharedMesh(GreedyMesh(slab, {80, 1, 80}));
        } else {
            auto& collider = floor.AddComponent<engine::MeshCollider>();
            collider.SetMergesFlatFaces(false);
            collider.SetSharedMesh(FloorMesh(40, 2.0f));
        }
        // The tower: a 6 × 14 × 6 block of voxels as exact triangles.
        std::vector<glm::ivec3> towerCells;
        for (int y = 0; y < 14; ++y)
            for (int z = 0; z < 6; ++z)
                for (int x = 0; x < 6; ++x)
                    if (x == 0 || z == 0 || x == 5 || z == 5 || y == 13) towerCells.push_back({x, y, z});
        auto& tower = scene.CreateGameObject("Tower");
        tower.transform().SetPosition({-2.5f, 0.5f, -2.5f});
        auto& towerCollider = tower.AddComponent<engine::MeshCollider>();
        towerCollider.SetMergesFlatFaces(merged);
        towerCollider.SetSharedMesh(greedyStatics ? GreedyMesh(towerCells, {6, 14, 6})
                                                  : CubesMesh(towerCells));

        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int i = 0; i < kFragments; ++i) {
            auto& root = scene.CreateGameObject("Fragment");
            // A ring of pieces around and above the tower, thrown inwards and up.
            float angle = i * 0.7f;
            glm::vec3 at{std::cos(angle) * (8.0f + (i % 5)), 4.0f + (i % 12) * 1.2f,
                         std::sin(angle) * (8.0f + (i % 5))};
            root.transform().SetPosition(at);
            auto& model = scene.CreateGameObject("VoxelModel 1");
            model.transform().SetParent(&root.transform(), false);
            model.transform().SetLocalEulerAngles({-90, 0, 0});
            auto& collider = model.AddComponent<engine::MeshCollider>();
            collider.SetConvex(true);
            collider.SetSharedMesh(CubesMesh(RandomPiece(rng)));
            auto& rb = root.AddComponent<engine::Rigidbody>();
            rb.SetMass(2.0f);
            rb.SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
            glm::vec3 inwards = glm::normalize(glm::vec3(-at.x, 0.0f, -at.z));
            rb.AddForce(inwards * 6.0f + glm::vec3(unit(rng), 4.0f + unit(rng), unit(rng)),
                        engine::ForceMode::VelocityChange);
            rb.AddTorque({unit(rng) * 3, unit(rng) * 3, unit(rng) * 3}, engine::ForceMode::VelocityChange);
        }
    }
    ~Scene() {
        world.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    void Step() { world->Frame(kStep); }
};

// The first 100 steps: everything awake, flying, hitting the tower, the floor and each other.
void BM_StepWhileFlying(benchmark::State& state) {
    const auto statics = static_cast<Scene::Statics>(state.range(0));
    state.SetLabel(statics == Scene::Statics::CubeSoup ? "cube-soup statics"
                   : statics == Scene::Statics::Greedy ? "greedy voxel statics, merged faces"
                                                       : "greedy voxel statics, own triangles");
    std::unique_ptr<Scene> scene;
    int steps = 0;
    double awake = 0;
    for (auto _ : state) {
        if (!scene || steps == 100) {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<Scene>(statics);
            scene->Step(); // builds the shapes
            steps = 0;
            state.ResumeTiming();
        }
        scene->Step();
        ++steps;
        awake += scene->physics->AwakeBodyCount();
    }
    state.counters["awake"] = awake / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFragments);
}
BENCHMARK(BM_StepWhileFlying)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(300);

// The pile once it sleeps. Touching bodies form one island, which sleeps only after its last body has
// rested for a while: that takes 15 to 20 simulated seconds here, so the settling runs on past 15 s
// until nothing is awake. "awake" is the mean over the timed steps.
void BM_StepSettled(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 750 || (i < 1500 && scene.physics->AwakeBodyCount() > 0); ++i) scene.Step();
    double awake = 0;
    for (auto _ : state) {
        scene.Step();
        awake += scene.physics->AwakeBodyCount();
    }
    state.counters["awake"] = awake / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFragments);
}
BENCHMARK(BM_StepSettled)->Unit(benchmark::kMillisecond);

// The settled pile kept awake (a blast nearby, say): the worst case for a resting heap.
void BM_StepSettledAllAwake(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 750; ++i) scene.Step();
    std::vector<engine::Rigidbody*> bodies;
    for (engine::Component* c : scene.world->AllComponents())
        if (auto* rb = dynamic_cast<engine::Rigidbody*>(c)) bodies.push_back(rb);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto* rb : bodies) rb->WakeUp();
        state.ResumeTiming();
        scene.Step();
    }
    state.counters["awake"] = scene.physics->AwakeBodyCount();
    state.SetItemsProcessed(state.iterations() * kFragments);
}
BENCHMARK(BM_StepSettledAllAwake)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
