/*
 * Compares collider shapes cooked ahead of time with shapes built straight from the mesh. A test
 * asks a collider for a cook, waits for it or drops it early, then hands it over together with the
 * mesh; after a step, raycasts show which shape is in force. The live count is shared by all
 * cooks, so leak checks compare it with a reading taken beforehand instead of with zero.
 */
#include "engine/jobs/Jobs.h"
#include "engine/physics/MeshShapeCook.h"
#include "engine/render/Mesh.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using engine::MeshCollider;
using engine::MeshShapeCook;
using physics_test::PhysicsHarness;

// Waits (sleeping, never stepping the world) until `done`, for at most five seconds.
bool WaitFor(const std::function<bool()>& done) {
    // A steady clock, so a change of the system time cannot shorten or stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Uneven ground of voxel columns: touching cubes repeat each other's faces, which the shape drops.
std::shared_ptr<engine::Mesh> Terrain() {
    // The height formula gives a top cell of 0 to 3. For x = 1, z = 1 it is 10 % 4 = 2, so that
    // column has three cubes.
    std::vector<glm::ivec3> cells;
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 10; ++z)
            for (int y = 0; y <= (x * 3 + z * 7) % 4; ++y) cells.push_back({x, y, z});
    return physics_test::VoxelMesh(cells);
}

// The collider's convex setting and scale go into the cook, so they must be set before this call.
MeshShapeCook Cooked(const MeshCollider& collider, std::shared_ptr<engine::Mesh> mesh) {
    MeshShapeCook cook = collider.CookShape(std::move(mesh));
    // An EXPECT, because ASSERT cannot be used in a function that returns a value; after a timeout
    // the unfinished cook is still handed back.
    EXPECT_TRUE(WaitFor([&] { return cook.IsCompleted(); }));
    return cook;
}

TEST(MeshShapeCook, CookedColliderIsHitWhereTheOneBuiltAtOnceIs) {
    for (bool convex : {false, true}) {
        SCOPED_TRACE(convex ? "hull" : "triangles");
        PhysicsHarness h;
        const long before = MeshShapeCook::LiveCount();
        auto mesh = Terrain();
        auto& go = h.Create("Ground");
        // A turn and an uneven scale, so that a cook which ignored either would be hit in
        // different places.
        go.transform().SetRotation(glm::angleAxis(0.4f, glm::vec3(0, 1, 0)));
        go.transform().SetLocalScale({1.25f, 0.8f, 1.25f});
        auto& collider = go.AddComponent<MeshCollider>();
        collider.SetConvex(convex);
        // Every hit of a field of rays, first on the shape built at once, then on the cooked one.
        auto castAll = [&] {
            std::vector<engine::RaycastHit> hits;
            // 29 positions along each axis and two directions make 1682 rays. The field starts
            // well outside the ground, so misses are compared as well.
            for (float x = -6.0f; x <= 14.0f; x += 0.7f)
                for (float z = -6.0f; z <= 14.0f; z += 0.7f)
                    for (glm::vec3 direction : {glm::vec3(0, -1, 0), glm::normalize(glm::vec3(0.3f, -1.0f, 0.2f))}) {
                        engine::RaycastHit hit;
                        // Misses are stored too, marked by a negative distance, so both lists line
                        // up ray by ray.
                        if (!engine::Physics::Raycast({{x, 20.0f, z}, direction}, hit)) hit.distance = -1.0f;
                        hits.push_back(hit);
                    }
            return hits;
        };
        collider.SetSharedMesh(mesh);
        h.Step(1);
        const auto direct = castAll();
        // The same mesh again, this time with a finished cook; the collider's settings and
        // transform have not changed in between, so the cook still fits.
        collider.SetSharedMesh(mesh, Cooked(collider, mesh));
        h.Step(1);
        EXPECT_EQ(MeshShapeCook::LiveCount(), before) << "the cook is taken and let go";
        const auto cooked = castAll();
        ASSERT_EQ(direct.size(), cooked.size());
        int hits = 0;
        for (std::size_t i = 0; i < direct.size(); ++i) {
            ASSERT_EQ(direct[i].distance < 0, cooked[i].distance < 0) << "ray " << i;
            if (direct[i].distance < 0) continue;
            ++hits;
            EXPECT_EQ(cooked[i].collider, &collider);
            // Exact equality, with no tolerance: cooking must lead to the very same shape, not a
            // similar one.
            EXPECT_EQ(cooked[i].point, direct[i].point) << "ray " << i;
            EXPECT_EQ(cooked[i].normal, direct[i].normal) << "ray " << i;
        }
        // Without this, two lists full of misses would pass.
        EXPECT_GT(hits, 100);
    }
}

TEST(MeshShapeCook, ACookThatNoLongerFitsGivesWayToTheShapeOfNow) {
    struct Case {
        const char* name;
        std::function<void(engine::GameObject&, engine::Mesh&, MeshCollider&)> change;
        float top; // height of the slab's top the ray must find
    };
    const std::vector<Case> cases = {
        {"mesh edited after the cook",
         [](engine::GameObject&, engine::Mesh& mesh, MeshCollider&) {
             // Raising every vertex by 3 moves the top from 0.5 to 3.5; a ray stopping at 0.5
             // would mean the old cook was used.
             auto raised = mesh.Vertices();
             for (auto& p : raised) p.y += 3.0f;
             mesh.SetVertices(std::move(raised));
         },
         3.5f},
        {"object rescaled", [](engine::GameObject& go, engine::Mesh&, MeshCollider&) {
             // Doubling the scale lifts the top from 0.5 to 1.0.
             go.transform().SetLocalScale({2, 2, 2});
         }, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsHarness h;
        std::vector<glm::ivec3> cells;
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z) cells.push_back({x, 0, z});
        auto mesh = physics_test::VoxelMesh(cells); // a slab, top at y = 0.5
        auto& go = h.Create("Slab");
        auto& collider = go.AddComponent<MeshCollider>();
        // Finished before the change is made, so the cook surely describes the earlier state.
        MeshShapeCook cook = Cooked(collider, mesh);
        c.change(go, *mesh, collider);
        collider.SetSharedMesh(mesh, std::move(cook));
        h.Step(1);
        engine::RaycastHit hit;
        // Aimed inside the middle cell, off its centre.
        ASSERT_TRUE(engine::Physics::Raycast({{0.3f, 20.0f, 0.2f}, {0, -1, 0}}, hit));
        EXPECT_NEAR(hit.point.y, c.top, 1e-4f);
        EXPECT_EQ(hit.collider, &collider);
    }
}

TEST(MeshShapeCook, CooksLetGoOfEverythingOnceWhoeverDropsThem) {
    PhysicsHarness h;
    const long before = MeshShapeCook::LiveCount();
    auto big = physics_test::GridMesh(150); // 45k triangles: the job surely still runs when dropped
    auto& go = h.Create("Ground");
    auto& collider = go.AddComponent<MeshCollider>();
    collider.SetMergesFlatFaces(false); // a flat grid would merge into two triangles at once
    { MeshShapeCook dropped = collider.CookShape(big); }
    MeshShapeCook moved = collider.CookShape(big);
    moved = collider.CookShape(big); // the first one is dropped by the assignment
    collider.SetSharedMesh(big, std::move(moved));
    // Handing the cook over empties the variable, so ownership has passed to the collider.
    EXPECT_FALSE(moved.IsValid());
    engine::Destroy(go); // before any sync took the cook
    h.Step(1);
    // Dropped cooks may still have a job running, so the count is awaited without stepping the
    // world.
    EXPECT_TRUE(WaitFor([&] { return MeshShapeCook::LiveCount() == before; }));
    // The one remaining owner is the local variable, so the destroyed collider has let go of the
    // mesh too.
    EXPECT_EQ(big.use_count(), 1) << "no cook still holds the mesh";

    // A cook of no mesh ends at once with nothing, and the collider touches nothing.
    auto& empty = h.Create("Empty").AddComponent<MeshCollider>();
    MeshShapeCook none = Cooked(empty, nullptr);
    empty.SetSharedMesh(nullptr, std::move(none));
    h.Step(1);
    EXPECT_FALSE(engine::Physics::Raycast({{0, 20, 0}, {0, -1, 0}}));
    // Read without waiting: this cook had completed and was handed over before the step.
    EXPECT_EQ(MeshShapeCook::LiveCount(), before);
}

} // namespace
