// The rebuild of a big voxel mesh cooks its collider on a worker and shows both together.
#include "engine/physics/MeshCollider.h"
#include "engine/physics/MeshShapeCook.h"
#include "engine/physics/Physics.h"
#include "tests/voxel/destruction/DestructionFixture.h"

#include <chrono>
#include <functional>

namespace {

using Type = Trelvik::VoxelObject::DestructionType;

class ColliderCookTest : public testing_support::DestructionFixture {
protected:
    void SetUp() override {
        DestructionFixture::SetUp();
        WriteBlock("models/big.vox", {24, 24, 24}); // about 7k triangles: cooked on a worker
    }
    /// Steps frames, a millisecond apart so that worker jobs can end between them, until `done`
    /// (five seconds at most).
    bool StepUntilDone(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            h.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// A standing big block, built and shown.
    Trelvik::VoxelObject& Stand() {
        auto& vo = Place(Type::PassiveVoxelRemoval, "models/big.vox");
        vo.delayRecalculation = false;
        EXPECT_TRUE(StepUntilDone([&] { return vo.MeshFiler() && vo.MeshFiler()->sharedMesh; }));
        return vo;
    }
    /// Height where a ray straight down through the crater's column meets the collider.
    float GroundUnder(const Trelvik::VoxelObject& vo) {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast({World(vo, {12, 12, 23}) + engine::Vector3(0, 30, 0), {0, -1, 0}}, hit))
            return -1e9f;
        return hit.point.y;
    }
    /// Blasts a crater at the top with the only worker held, and steps until the rebuilt mesh waits
    /// for its collider's cook.
    void BlastAndHoldTheCook(Trelvik::VoxelObject& vo, testing_support::HeldWorker&) {
        vo.AddDestruction(0.5f, World(vo, {12, 12, 23}), {0, 1, 0});
        ASSERT_TRUE(h.StepUntil([&] { return !vo.HasBuilderRunning(); }, 50)) << "the mesh is taken";
        ASSERT_GT(engine::MeshShapeCook::LiveCount(), cooksBefore) << "its collider is cooking";
    }
    long cooksBefore = engine::MeshShapeCook::LiveCount();
};

TEST_F(ColliderCookTest, RebuildShowsTheNewMeshAndItsColliderInTheSameFrame) {
    auto& vo = Stand();
    auto* filter = vo.MeshFiler();
    auto* collider = filter->GetComponent<engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    const auto first = filter->sharedMesh;
    EXPECT_EQ(collider->sharedMesh(), first);
    const float top = GroundUnder(vo);
    {
        testing_support::HeldWorker worker;
        BlastAndHoldTheCook(vo, worker);
        for (int frame = 0; frame < 2; ++frame) {
            h.Step(1);
            EXPECT_EQ(filter->sharedMesh, first) << "the old mesh stays while the collider cooks";
            EXPECT_EQ(collider->sharedMesh(), first);
            EXPECT_FLOAT_EQ(GroundUnder(vo), top) << "and so does the old collider";
        }
        // A cook that has not ended after its few frames is finished on the main thread: the
        // crater comes after the same number of frames however fast the frames run.
        h.Step(4);
        EXPECT_NE(filter->sharedMesh, first) << "the worker is still held, yet the new mesh stands";
    }
    ASSERT_TRUE(StepUntilDone([&] { return filter->sharedMesh != first; }));
    EXPECT_EQ(collider->sharedMesh(), filter->sharedMesh) << "mesh and collider change in one frame";
    EXPECT_LT(GroundUnder(vo), top - 0.5f) << "the collider has the crater";
    EXPECT_EQ(engine::MeshShapeCook::LiveCount(), cooksBefore);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(ColliderCookTest, ObjectDestroyedWhileItsColliderCooksReleasesEverythingOnce) {
    auto& vo = Stand();
    {
        testing_support::HeldWorker worker;
        BlastAndHoldTheCook(vo, worker);
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine::MeshShapeCook::LiveCount() != cooksBefore && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(engine::MeshShapeCook::LiveCount(), cooksBefore);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(ColliderCookTest, LoadingTimeZeroShowsMeshAndColliderInTheFirstFrame) {
    auto& vo = Place(Type::PassiveVoxelRemoval, "models/big.vox");
    vo.loadingTime = 0;
    h.Step(1);
    ASSERT_NE(vo.MeshFiler(), nullptr);
    ASSERT_NE(vo.MeshFiler()->sharedMesh, nullptr);
    EXPECT_EQ(vo.MeshFiler()->GetComponent<engine::MeshCollider>()->sharedMesh(), vo.MeshFiler()->sharedMesh);
    EXPECT_GT(GroundUnder(vo), -1e8f);
    EXPECT_EQ(engine::MeshShapeCook::LiveCount(), cooksBefore);
}

} // namespace
