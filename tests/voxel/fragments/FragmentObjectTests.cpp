/*
 * Builds small voxel pieces through VoxelFragment and VoxelStruct and checks their grid, their
 * mesh and what becomes of them. BuildObject shifts the caller's voxels to the origin in place,
 * sizes the grid from them and puts the mesh on a child object. With an owner, a fragment or a
 * delayed struct ends up hidden until something shows it; without one, a struct drops its
 * component and stays as a plain object. Several tests compare the live job allocations with the
 * count taken in SetUp, so a build that keeps memory fails.
 */
#include "engine/jobs/NativeContainers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/EngineHarness.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Trelvik::VoxelFragment;
using Trelvik::VoxelStruct;

class FragmentObjectTest : public ::testing::Test {
protected:
    // The physics service goes in before the baseline is read, so whatever it allocates on being
    // added is not taken for a leak.
    void SetUp() override {
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        baseline = engine::JobAllocations::LiveTotal();
    }
    static std::vector<Pelmaro::Voxel> Voxels(std::initializer_list<glm::vec3> positions,
                                              glm::vec4 color = {255, 128, 0, 255}) {
        std::vector<Pelmaro::Voxel> out;
        for (glm::vec3 p : positions) out.emplace_back(p, color);
        return out;
    }
    // The mesh belongs to the child "VoxelModel 1", not to the piece. Null means no such child or
    // no filter on it; a filter can also be there without a mesh, as in the delayed build.
    static engine::MeshFilter* Filter(engine::GameObject& piece) {
        engine::Transform* child = piece.transform().Find("VoxelModel 1");
        return child ? child->gameObject().GetComponent<engine::MeshFilter>() : nullptr;
    }
    testing_support::EngineHarness h;
    long baseline = 0;
};

// A lone voxel spans one cell, but the grid has at least two along each axis. Its six faces give 6
// * 4 = 24 vertices and 6 * 6 = 36 indices.
TEST_F(FragmentObjectTest, OneVoxelMakesAShiftedTwoCubedGridAndASixQuadMesh) {
    auto& owner = h.Create("Owner").AddComponent<Trelvik::VoxelObject>();
    owner.buildObject = false;
    auto& pieceObject = h.Create("Piece");
    // Set before BuildObject, which records the place as startPosition for ResetFrag to return to.
    pieceObject.transform().SetPosition({4, 5, 6});
    auto& piece = pieceObject.AddComponent<VoxelFragment>();
    auto voxels = Voxels({{5, 7, 2}});
    piece.BuildObject(voxels, {42}, nullptr, &owner);

    EXPECT_EQ(voxels[0].Position, glm::vec3(0, 0, 0)) << "the caller's array holds the shifted voxel";
    EXPECT_EQ(piece.length, glm::ivec3(2, 2, 2));
    EXPECT_EQ(piece.fragment, std::vector<int>{42});
    EXPECT_EQ(piece.voxOrigin.Get(), &owner);
    EXPECT_FALSE(pieceObject.activeSelf()) << "hidden until a hit releases it";
    EXPECT_EQ(piece.startPosition, glm::vec3(4, 5, 6));
    engine::Transform* child = pieceObject.transform().Find("VoxelModel 1");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->localPosition(), glm::vec3(0, 0, 0));
    EXPECT_EQ(child->gameObject().tag, "OrbitObj") << "a piece of the structure, for the goal zone and the bombs";
    auto mesh = Filter(pieceObject)->sharedMesh;
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->VertexCount(), 24);
    EXPECT_EQ(mesh->Indices().size(), 36u);
    // Red, green and blue are divided by 255 and alpha is not, so 128 becomes about 0.502 while
    // alpha stays 255.
    EXPECT_EQ(mesh->Colors()[0], glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 255.0f));
    auto* collider = child->gameObject().GetComponent<engine::MeshCollider>();
    ASSERT_TRUE(collider);
    EXPECT_TRUE(collider->convex());
    EXPECT_EQ(collider->sharedMesh(), mesh);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);

    // Shown, moved and turned, as after a release, so that ResetFrag has all three to undo.
    pieceObject.SetActive(true);
    pieceObject.transform().SetPosition({30, -2, 1});
    pieceObject.transform().SetRotation(engine::Quat::Euler(10, 20, 30));
    piece.ResetFrag();
    EXPECT_EQ(pieceObject.transform().position(), glm::vec3(4, 5, 6));
    EXPECT_EQ(pieceObject.transform().rotation(), engine::Quat::identity);
    EXPECT_FALSE(pieceObject.activeSelf());
}

// A side is highest minus lowest plus one, but at least 2. In the third case x runs from 2 to 3, y
// from 9 to 12 and z from 4 to 8, which gives 2, 4 and 5.
TEST_F(FragmentObjectTest, GridSizeAndCellFillFollowTheShiftedVoxels) {
    struct Case {
        std::initializer_list<glm::vec3> positions;
        glm::ivec3 length;
    };
    const Case cases[] = {
        {{{3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, {3, 2, 2}},
        {{{1, 1, 1}}, {2, 2, 2}},
        {{{2, 9, 4}, {2, 9, 8}, {3, 12, 4}}, {2, 4, 5}},
    };
    for (const Case& c : cases) {
        auto& piece = h.Create("Piece").AddComponent<VoxelStruct>();
        auto voxels = Voxels(c.positions);
        piece.BuildObject(voxels, nullptr, engine::Allocator::Persistent, false, nullptr);
        // Read before any step, because a struct built without an origin loses its component by
        // the next frame.
        EXPECT_EQ(piece.length, c.length);
    }
    // Two voxels in one cell: the later colour wins.
    auto& owner = h.Create("Owner").AddComponent<Trelvik::VoxelObject>();
    owner.buildObject = false;
    auto& pieceObject = h.Create("Piece");
    auto& piece = pieceObject.AddComponent<VoxelStruct>();
    std::vector<Pelmaro::Voxel> twice{{{1, 1, 1}, {255, 0, 0, 255}}, {{1, 1, 1}, {0, 0, 255, 255}}};
    piece.BuildObject(twice, nullptr, engine::Allocator::Persistent, false, &owner);
    auto mesh = Filter(pieceObject)->sharedMesh;
    ASSERT_TRUE(mesh);
    // The vertices of one cube, not two: the pair shares a single cell.
    EXPECT_EQ(mesh->VertexCount(), 24);
    EXPECT_EQ(mesh->Colors()[0], glm::vec4(0, 0, 1, 255));
    EXPECT_EQ(piece.voxOrigin.Get(), &owner);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(FragmentObjectTest, StructWithoutOriginStaysAsAPlainMeshedObject) {
    auto& pieceObject = h.Create("Piece");
    auto voxels = Voxels({{0, 0, 0}, {1, 0, 0}});
    pieceObject.AddComponent<VoxelStruct>().BuildObject(voxels, nullptr, engine::Allocator::Persistent, false,
                                                        nullptr);
    // The component goes during this step, so it is looked up afresh afterwards instead of through
    // a kept reference.
    h.Step(1);
    EXPECT_EQ(pieceObject.GetComponent<VoxelStruct>(), nullptr);
    ASSERT_TRUE(Filter(pieceObject)->sharedMesh);
    EXPECT_EQ(Filter(pieceObject)->sharedMesh->VertexCount(), 24) << "one colour: the greedy mesher merges the pair into 6 quads";
    EXPECT_TRUE(pieceObject.activeSelf());
}

// With the delay flag set, BuildObject shifts the voxels and creates the child with an empty
// filter at once, and the mesh follows a frame later. The piece stays active until then and is
// hidden once the mesh is there.
TEST_F(FragmentObjectTest, DelayedStructGetsItsMeshNextFrameAndWaitsHidden) {
    auto& owner = h.Create("Owner").AddComponent<Trelvik::VoxelObject>();
    owner.buildObject = false;
    auto& pieceObject = h.Create("Piece");
    auto& piece = pieceObject.AddComponent<VoxelStruct>();
    auto voxels = Voxels({{4, 4, 4}, {4, 5, 4}});
    piece.BuildObject(voxels, nullptr, engine::Allocator::TempJob, true, &owner);
    EXPECT_EQ(voxels[1].Position, glm::vec3(0, 1, 0)) << "shifted in the first step, at once";
    ASSERT_TRUE(Filter(pieceObject));
    EXPECT_FALSE(Filter(pieceObject)->sharedMesh);
    EXPECT_TRUE(pieceObject.activeSelf());
    h.Step(1);
    ASSERT_TRUE(Filter(pieceObject)->sharedMesh);
    EXPECT_EQ(Filter(pieceObject)->sharedMesh->VertexCount(), 24);
    EXPECT_FALSE(pieceObject.activeSelf()) << "its creator shows it";
    EXPECT_EQ(piece.voxOrigin.Get(), &owner);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(FragmentObjectTest, StructThatOutgrowsTheQuickBuilderIsBuiltSafeInstead) {
    // A 3x3x3 checkerboard: 14 lone voxels need 84 quads, the quick builder holds 81.
    std::vector<Pelmaro::Voxel> voxels;
    // One step along an axis turns an even x + y + z odd, so no two filled cells share a face. All
    // faces stay and none can be merged: 14 * 6 = 84 quads.
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if ((x + y + z) % 2 == 0) voxels.emplace_back(glm::vec3(x, y, z), glm::vec4(9, 9, 9, 255));
    auto& pieceObject = h.Create("Piece");
    pieceObject.AddComponent<VoxelStruct>().BuildObject(voxels, nullptr, engine::Allocator::Persistent, false,
                                                        nullptr);
    ASSERT_TRUE(Filter(pieceObject)->sharedMesh);
    // The mesh must be complete after the change of builder, with 336 vertices; the warning is the
    // sign that the change took place.
    EXPECT_EQ(Filter(pieceObject)->sharedMesh->VertexCount(), 84 * 4);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning, "built with the Safe builder"));
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(FragmentObjectTest, AVoxelOutsideItsOwnGridIsLoggedAndLeftOutAndAPieceWithoutAMeshGoes) {
    // A position that is not a number lands in no cell: the line names it, its index, its place in
    // the list and the grid's cell count, and the piece is built from the rest.
    auto& owner = h.Create("Owner").AddComponent<Trelvik::VoxelObject>();
    owner.buildObject = false;
    auto& kept = h.Create("Kept").AddComponent<VoxelFragment>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto voxels = Voxels({{3, 4, 5}, {nan, 4, 5}});
    kept.BuildObject(voxels, {0, 1}, nullptr, &owner);
    ASSERT_EQ(h.log.Count(engine::LogLevel::Error), 1);
    // The good voxel alone sets the grid, 2 * 2 * 2 = 8 cells, and the shift of (3, 4, 5), which
    // turns the other voxel into (nan, 0, 0).
    EXPECT_EQ(h.log.Lines().back().message,
              "Error: Position (nan, 0.00, 0.00), Final Index nan, Data Index 1, Final Length 8");
    EXPECT_EQ(h.log.Lines().back().context, &kept);
    ASSERT_NE(Filter(kept.gameObject()), nullptr);
    EXPECT_EQ(Filter(kept.gameObject())->sharedMesh->VertexCount(), 24) << "the one good voxel's six quads";

    // With no voxel left there is no mesh: the piece says so and is gone at the end of the frame.
    h.log.Clear();
    auto& empty = h.Create("Empty").AddComponent<VoxelFragment>();
    auto lost = Voxels({{nan, nan, nan}});
    empty.BuildObject(lost, {0}, nullptr, &owner);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "Final Index"));
    // The order counts here: the lost voxel is logged first and the missing mesh last.
    EXPECT_EQ(h.log.Lines().back().message, "Meshbuilder returned invalid fragment Mesh!");
    EXPECT_EQ(h.log.Lines().back().context, &empty);
    // The object is still there after the failed build, so a Ref can be taken now; it turns false
    // once the object is destroyed.
    engine::Ref<engine::GameObject> emptyObject(&empty.gameObject());
    h.Step();
    EXPECT_FALSE(emptyObject) << "destroyed at the end of the frame";
    // Losing a voxel does not remove a piece as long as the rest still gives a mesh.
    EXPECT_TRUE(kept.gameObject().IsAlive());
}

} // namespace
