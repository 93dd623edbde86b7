// A voxel mesh's collider with its flat faces merged is met by rays, sphere queries and resting balls
// exactly where the collider of the mesh's own triangles is: on a seeded structure of mixed colours,
// holes and overhangs, and on the shipped 128^3 level.
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "tests/support/EngineHarness.h"
#include "vox_format/Pelmaro.h"
#include "voxel/grid/VoxToVoxelData.h"
#include "voxel/mesh/MeshBuilderSafe.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <filesystem>
#include <random>

namespace {

std::shared_ptr<engine::Mesh> SafeMesh(const Trelvik::VoxelData& grid) {
    Trelvik::MeshBuilderSafe builder;
    builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
    auto mesh = builder.GetVoxelObject(true);
    builder.Dispose();
    return mesh;
}

// Uneven ground with caves, thin walls and floating cells, each cell one of five colours (so the
// mesher's quads are split where the collider's need not be).
Trelvik::VoxelData SeededStructure() {
    const glm::ivec3 size{40, 36, 40};
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> colour(0, 4);
    std::bernoulli_distribution hole(0.06), floating(0.01);
    Trelvik::VoxelArray blocks(static_cast<std::size_t>(size.x * size.y * size.z));
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const int ground = 6 + (x * 7 + z * 3) % 11 + (x / 9) * (z / 13);
                const bool cave = glm::length(glm::vec3(x - 20, y - 5, z - 18)) < 6.5f;
                const bool wall = (x == 30 || z == 8) && y < 30 && (y / 4 + x + z) % 5 != 0;
                bool solid = ((y < ground && !cave) || wall) && !hole(rng);
                if (!solid && y > ground) solid = floating(rng);
                if (!solid) continue;
                const float c = static_cast<float>(colour(rng));
                blocks[static_cast<std::size_t>(x + size.x * (y + size.y * z))] =
                    Trelvik::Voxel(glm::vec4(40 * c, 200 - 30 * c, 90, 255), true);
            }
    return Trelvik::VoxelData(size, blocks);
}

/// The shipped Level12 model's grid, or an empty grid when the build's level models are not there.
Trelvik::VoxelData Level12() {
    const std::filesystem::path file = DEMOLITION_LEVEL_MODELS "/Level12.vox";
    if (!std::filesystem::exists(file)) return Trelvik::VoxelData({0, 0, 0}, Trelvik::VoxelArray(0));
    const auto vox = Pelmaro::Pelmaro::Read(file.string(), false);
    return Trelvik::VoxToVoxelData::GenerateVoxelData(*vox->Models()[0]);
}

struct Probe {
    std::vector<engine::RaycastHit> rays; // distance < 0: no hit
    std::vector<bool> spheres;            // the sphere touches the collider
    std::vector<glm::vec3> balls;         // where each dropped ball came to rest, from above where it fell
};

/// Everything the probes meet of the mesh on a level-like placement (turned as a voxel object's mesh
/// object is, scaled), with the collider's faces merged or not.
class HitsOf {
public:
    HitsOf(std::shared_ptr<engine::Mesh> mesh, glm::ivec3 size) : h(0.02f), size(size) {
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        auto& go = h.Create("VoxelModel 0");
        go.transform().SetPosition({-0.5f, 0.5f, 0.5f});
        go.transform().SetRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
        go.transform().SetLocalScale(glm::vec3(kScale));
        collider = &go.AddComponent<engine::MeshCollider>();
        collider->SetSharedMesh(std::move(mesh));
    }

    Probe Cast(bool merged) {
        collider->SetMergesFlatFaces(merged);
        h.Step(1);
        Probe probe;
        std::mt19937 rng(5);
        // The model's box in the world: grid x, y, z turn into world x, -z, y.
        const glm::vec3 lo = World({-0.5f, -0.5f, -0.5f}), hi = World(glm::vec3(size) - 0.5f);
        const glm::vec3 boxLo = glm::min(lo, hi), boxHi = glm::max(lo, hi), middle = (boxLo + boxHi) * 0.5f;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto inBox = [&](float grow) {
            const glm::vec3 t{unit(rng), unit(rng), unit(rng)};
            return middle + (boxLo + t * (boxHi - boxLo) - middle) * grow;
        };
        auto direction = [&] {
            glm::vec3 d;
            do d = glm::vec3(unit(rng), unit(rng), unit(rng)) * 2.0f - 1.0f;
            while (glm::length(d) < 0.2f);
            return glm::normalize(d);
        };
        for (int i = 0; i < 1200; ++i) {
            engine::Ray ray;
            if (i % 2 == 0) { // from outside the box, at a point inside it
                const glm::vec3 target = inBox(1.0f);
                ray.origin = middle + direction() * glm::length(boxHi - boxLo);
                ray.direction = glm::normalize(target - ray.origin);
            } else { // from inside, any way
                ray = {inBox(1.0f), direction()};
            }
            engine::RaycastHit hit;
            if (!engine::Physics::Raycast(ray, hit)) hit.distance = -1.0f;
            probe.rays.push_back(hit);
        }
        for (int i = 0; i < 600; ++i) {
            const float radius = kScale * (0.2f + 3.0f * unit(rng));
            probe.spheres.push_back(!engine::Physics::OverlapSphere(inBox(1.1f), radius).empty());
        }
        // Balls dropped onto flat ground: a ray down at the centre and at four points a radius out
        // must meet the same height, so that the ball lies still once it lands.
        const float radius = 0.45f * kScale;
        for (int tries = 0; probe.balls.size() < 10 && tries < 400; ++tries) {
            glm::vec3 above = inBox(1.0f);
            above.y = boxHi.y + 2.0f;
            auto groundAt = [&](glm::vec3 from) {
                engine::RaycastHit hit;
                return engine::Physics::Raycast({from, {0, -1, 0}}, hit) ? hit.point.y : -1e9f;
            };
            const float ground = groundAt(above);
            bool flat = ground > -1e8f;
            for (glm::vec3 side :
                 {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)})
                flat = flat && std::fabs(groundAt(above + side * radius * 1.5f) - ground) < 1e-4f;
            if (!flat) continue;
            auto& ball = h.Create("Ball");
            ball.transform().SetPosition({above.x, ground + radius + 0.3f * kScale, above.z});
            ball.AddComponent<engine::SphereCollider>().SetRadius(radius);
            ball.AddComponent<engine::Rigidbody>().SetMass(1.0f);
            h.Step(60);
            probe.balls.push_back(ball.transform().position() - glm::vec3(above.x, 0.0f, above.z));
            h.world().DestroyNow(ball);
        }
        return probe;
    }

    static constexpr float kScale = 0.5f;

private:
    glm::vec3 World(glm::vec3 grid) { return collider->transform().TransformPoint(grid); }

    testing_support::EngineHarness h;
    glm::ivec3 size;
    engine::MeshCollider* collider = nullptr;
};

void ExpectSameHits(const Trelvik::VoxelData& grid) {
    HitsOf hits(SafeMesh(grid), grid.Size);
    const Probe own = hits.Cast(false);
    const Probe merged = hits.Cast(true);
    ASSERT_EQ(own.rays.size(), merged.rays.size());
    int hitCount = 0;
    for (std::size_t i = 0; i < own.rays.size(); ++i) {
        const engine::RaycastHit &a = own.rays[i], &b = merged.rays[i];
        ASSERT_EQ(a.distance < 0, b.distance < 0) << "ray " << i;
        if (a.distance < 0) continue;
        ++hitCount;
        EXPECT_LT(glm::length(a.point - b.point), 1e-3f) << "ray " << i;
        EXPECT_GT(glm::dot(a.normal, b.normal), 0.9999f) << "ray " << i;
    }
    EXPECT_GT(hitCount, 300) << "most rays meet the model";
    int touching = 0;
    for (std::size_t i = 0; i < own.spheres.size(); ++i) {
        EXPECT_EQ(own.spheres[i], merged.spheres[i]) << "sphere " << i;
        touching += own.spheres[i];
    }
    EXPECT_GT(touching, 20);
    EXPECT_LT(touching, 590) << "some spheres lie in the open or inside the solid";
    // A ball landing on many small triangles is often kicked sideways by their inner edges; on the
    // merged faces it lands no worse, and rests at the same height.
    ASSERT_EQ(own.balls.size(), merged.balls.size());
    EXPECT_GE(own.balls.size(), 5u) << "flat ground found for the balls";
    auto drift = [](glm::vec3 offset) { return glm::length(glm::vec2(offset.x, offset.z)); };
    for (std::size_t i = 0; i < own.balls.size(); ++i) {
        EXPECT_NEAR(own.balls[i].y, merged.balls[i].y, 1e-3f) << "ball " << i;
        EXPECT_LE(drift(merged.balls[i]), drift(own.balls[i]) + 0.01f) << "ball " << i;
    }
}

TEST(MergedColliderHits, SeededStructure) {
    ExpectSameHits(SeededStructure());
}

TEST(MergedColliderHits, ShippedLevel12) {
    const Trelvik::VoxelData grid = Level12();
    if (grid.Size.x == 0) GTEST_SKIP() << "the build's level models are not there (build the assets target)";
    ExpectSameHits(grid);
}

} // namespace
