#include "tests/engine/physics/PhysicsTestSupport.h"

#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::MeshCollider;
using engine::Rigidbody;
using physics_test::PhysicsHarness;
using physics_test::VoxelMesh;

namespace {

// A fragment as the destruction code makes it: a body on the object, the convex hull of a voxel
// mesh on a child turned −90° about x (grid z becomes up).
engine::GameObject& Fragment(PhysicsHarness& h, glm::vec3 position, const std::vector<glm::ivec3>& cells) {
    auto& root = h.Create("Fragment");
    root.transform().SetPosition(position);
    auto& model = h.Create("VoxelModel 1");
    model.transform().SetParent(&root.transform(), false);
    model.transform().SetLocalEulerAngles({-90, 0, 0});
    auto& collider = model.AddComponent<MeshCollider>();
    collider.SetConvex(true);
    collider.SetSharedMesh(VoxelMesh(cells));
    auto& rb = root.AddComponent<Rigidbody>();
    rb.SetMass(3.0f);
    rb.SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    return root;
}

TEST(MeshCollider, ConvexVoxelHullRestsOnATriangleFloorWithoutSinkingOrJitter) {
    PhysicsHarness h;
    h.TriangleFloor(0.0f);
    // An L of three voxels, dropped tumbling.
    auto& piece = Fragment(h, {0.2f, 2.5f, 0.3f}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    auto& rb = *piece.GetComponent<Rigidbody>();
    rb.SetAngularVelocity({1.5f, 0.5f, -1.0f});
    auto* collider = piece.GetComponentInChildren<MeshCollider>();
    ASSERT_EQ(collider->attachedRigidbody(), &rb);
    h.Step(200);
    // The piece lies flat: its lowest face on the floor (cells are 1 thick).
    engine::Bounds box = collider->bounds();
    EXPECT_NEAR(box.min().y, 0.0f, 0.03f);
    EXPECT_NEAR(box.size().y, 1.0f, 0.05f);
    glm::vec3 before = piece.transform().position();
    glm::quat turn = piece.transform().rotation();
    h.Step(25);
    EXPECT_LT(glm::length(piece.transform().position() - before), 1e-3f);
    EXPECT_NEAR(std::fabs(glm::dot(piece.transform().rotation(), turn)), 1.0f, 1e-5f);
    EXPECT_NEAR(collider->bounds().min().y, 0.0f, 0.03f);
}

TEST(MeshCollider, NonConvexUnderADynamicBodyActsConvexWithOneWarning) {
    PhysicsHarness h;
    h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& go = h.Create("Crate");
    go.transform().SetPosition({0, 2, 0});
    auto& collider = go.AddComponent<MeshCollider>();
    collider.SetSharedMesh(VoxelMesh({{0, 0, 0}}));
    go.AddComponent<Rigidbody>();
    h.Step(100);
    EXPECT_NEAR(go.transform().position().y, 0.5f, 0.03f); // landed like a box
    collider.SetSharedMesh(VoxelMesh({{0, 0, 0}, {0, 1, 0}}));
    h.Step(5);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "treated as convex"), 1);
    // A kinematic body may keep the exact triangles: no further warning.
    auto& kin = h.Create("Kinematic");
    kin.AddComponent<MeshCollider>().SetSharedMesh(VoxelMesh({{0, 0, 0}}));
    kin.AddComponent<Rigidbody>().SetIsKinematic(true);
    h.Step(2);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "treated as convex"), 1);
}

TEST(MeshCollider, ChangingOrEditingTheMeshRebuildsTheShape) {
    PhysicsHarness h;
    auto& go = h.Create("Wall");
    auto& collider = go.AddComponent<MeshCollider>();
    engine::Ray down{{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    engine::RaycastHit hit;
    // No mesh and an empty mesh: the collider exists but touches nothing.
    EXPECT_FALSE(engine::Physics::Raycast(down, hit));
    collider.SetSharedMesh(std::make_shared<engine::Mesh>());
    h.Step(1);
    EXPECT_FALSE(engine::Physics::Raycast(down, hit));

    auto mesh = VoxelMesh({{0, 0, 0}});
    collider.SetSharedMesh(mesh);
    ASSERT_TRUE(engine::Physics::Raycast(down, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    // Edited in place: the shape follows the mesh's new version.
    std::vector<glm::vec3> raised = mesh->Vertices();
    for (auto& p : raised) p.y += 2.0f;
    mesh->SetVertices(std::move(raised));
    ASSERT_TRUE(engine::Physics::Raycast(down, hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-4f);
    // Convex: the hull of two separate voxels fills the gap between them.
    collider.SetSharedMesh(VoxelMesh({{-2, 0, 0}, {2, 0, 0}}));
    EXPECT_FALSE(engine::Physics::Raycast(down, hit));
    collider.SetConvex(true);
    ASSERT_TRUE(engine::Physics::Raycast(down, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 0.01f);
    // A vertex that is not a number leaves the collider empty with an error instead of a broken shape.
    std::vector<glm::vec3> bad = collider.sharedMesh()->Vertices();
    bad[0].x = NAN;
    collider.sharedMesh()->SetVertices(std::move(bad));
    EXPECT_FALSE(engine::Physics::Raycast(down, hit));
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "not a finite number"));
}

TEST(MeshCollider, ATriangleListedTwiceStillCollidesFromBothSides) {
    // A double-sided wall: one quad, then the same quad wound the other way. Repeated triangles are
    // dropped from the shape, but one copy must stay.
    std::vector<glm::vec3> quad{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices(std::move(quad));
    mesh->SetIndices(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 2, 1, 0, 3, 2, 0});
    PhysicsHarness h;
    h.Create("Wall").AddComponent<MeshCollider>().SetSharedMesh(mesh);
    engine::RaycastHit hit;
    EXPECT_TRUE(engine::Physics::Raycast(engine::Ray{{0.2f, 5, 0.3f}, {0, -1, 0}}, hit));
    EXPECT_TRUE(engine::Physics::Raycast(engine::Ray{{0.2f, -5, 0.3f}, {0, 1, 0}}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
}

TEST(Collider, ChildCollidersFormOneCompoundBodyWithTheNearestAncestorBody) {
    PhysicsHarness h;
    h.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    // A dumbbell: two boxes on children of one body, 3 apart.
    auto& root = h.Create("Dumbbell");
    root.transform().SetPosition({0, 3, 0});
    auto& rb = root.AddComponent<Rigidbody>();
    std::vector<engine::BoxCollider*> ends;
    for (float x : {-1.5f, 1.5f}) {
        auto& end = h.Create("End");
        end.transform().SetParent(&root.transform(), false);
        end.transform().SetLocalPosition({x, 0, 0});
        ends.push_back(&end.AddComponent<engine::BoxCollider>());
    }
    // A child with a body of its own is not part of the dumbbell.
    auto& loose = h.Box("Loose", {0, 3, 3}, {1, 1, 1}, 1.0f);
    loose.transform().SetParent(&root.transform());
    h.Step(1);
    EXPECT_EQ(ends[0]->attachedRigidbody(), &rb);
    EXPECT_EQ(loose.GetComponent<engine::BoxCollider>()->attachedRigidbody(),
              loose.GetComponent<Rigidbody>());
    h.Step(150);
    // Both ends rest on the floor; the centre of mass sits between them.
    for (auto* end : ends) EXPECT_NEAR(end->bounds().min().y, 0.0f, 0.03f);
    EXPECT_NEAR(rb.worldCenterOfMass().x, root.transform().position().x, 0.01f);
    // Removing the body makes the colliders static where they are.
    engine::Destroy(&rb);
    h.Step(30);
    EXPECT_EQ(ends[0]->attachedRigidbody(), nullptr);
    EXPECT_NEAR(ends[0]->bounds().min().y, 0.0f, 0.03f);
}

TEST(Collider, AUnitBoxColliderMatchesTheUnitCubeAndScalesWithTheTransform) {
    PhysicsHarness h;
    auto& cube = h.Create("Cube");
    auto& box = cube.AddComponent<engine::BoxCollider>();
    EXPECT_EQ(box.size(), glm::vec3(1.0f));
    cube.transform().SetLocalScale({2, 4, 1});
    h.Step(1);
    engine::Bounds b = box.bounds();
    EXPECT_NEAR(b.size().x, 2.0f, 1e-4f);
    EXPECT_NEAR(b.size().y, 4.0f, 1e-4f);
}

} // namespace
