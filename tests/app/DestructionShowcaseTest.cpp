#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/EngineHarness.h"
#include "voxel/VoxelObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

/// The showcase scene as the executable runs it: every structure is struck once and loses cells,
/// and the pieces that leave end up lying on the ground.
TEST(DestructionShowcase, EveryStructureLosesCellsAndItsPiecesComeToRest) {
    testing_support::EngineHarness h(0.0166667f);
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    demolition::RegisterComponents();
    engine::Assets::Mount((std::filesystem::current_path() / "assets").string());
    const long before = engine::JobAllocations::LiveTotal();
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("DestructionShowcase"));
    const char* names[] = {"Passive", "Active", "Fragmentation", "Prepared"};
    std::map<std::string, int> fresh;
    h.Step(20);
    for (const char* name : names) {
        auto* object = engine::GameObject::Find(name);
        ASSERT_TRUE(object) << name;
        fresh[name] = object->GetComponent<Trelvik::VoxelObject>()->ActiveCellCount();
        EXPECT_GT(fresh[name], 0) << name;
    }
    h.Step(160);
    for (const char* name : names) {
        auto* vo = engine::GameObject::Find(name)->GetComponent<Trelvik::VoxelObject>();
        EXPECT_LT(vo->ActiveCellCount(), fresh[name] - 10) << name << " shows a hole";
        EXPECT_EQ(vo->DestructionCount(), 0) << name;
    }
    // The flying cubes of the active style have come down: most lie on the ground (a few may stay
    // caught in the hole's rim), and the other styles' pieces are out in the scene too.
    int cubes = 0, grounded = 0, fragments = 0, released = 0;
    for (auto& object : h.world().ActiveScene().Objects()) {
        if (!object || object->IsDestroyPending()) continue;
        const std::string& name = object->GetName();
        if (name == "Cube") {
            ++cubes;
            grounded += object->transform().position().y < 2.0f && object->transform().position().y > 0.0f;
        }
        fragments += name == "Fragmentation Fragment";
        released += name.starts_with("Prepared Fragment ") && object->activeInHierarchy() &&
                    !object->transform().parent();
    }
    EXPECT_EQ(cubes, 45) << "strength 1.5 x 30";
    EXPECT_GE(grounded * 4, cubes * 3);
    EXPECT_GE(fragments, 3);
    EXPECT_GE(released, 3);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "No Fragment File found"), 0)
        << "the prepared house reads the fragment file shipped beside its model";
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), before) << "every rebuild has released its buffers";
    engine::Assets::Unmount();
}

/// The collapse showcase: the blast takes the neck, and the block above it falls as one body and comes
/// to rest lower down, while the plinth stays the tower's.
TEST(CollapseShowcase, TheBlockBlownOffItsNeckFallsAndLands) {
    testing_support::EngineHarness h(0.0166667f);
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    demolition::RegisterComponents();
    engine::Assets::Mount((std::filesystem::current_path() / "assets").string());
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("CollapseShowcase"));
    h.Step(20);
    auto* tower = engine::GameObject::Find("NeckTower")->GetComponent<Trelvik::VoxelObject>();
    ASSERT_TRUE(tower);
    const int fresh = tower->ActiveCellCount();
    h.Step(30);
    auto* island = engine::GameObject::Find("NeckTower Island");
    ASSERT_TRUE(island) << "the block became a body of its own";
    auto* block = island->GetComponent<Trelvik::VoxelObject>();
    EXPECT_EQ(block->ActiveCellCount(), 12 * 12 * 22);
    EXPECT_EQ(tower->ActiveCellCount() + block->ActiveCellCount() + 16, fresh) << "the neck's 16 cells went";
    auto* body = block->MeshFiler()->GetComponent<engine::Rigidbody>();
    ASSERT_TRUE(body);
    const float top = body->worldCenterOfMass().y;
    h.Step(60);
    EXPECT_TRUE(h.StepUntil([&] { return glm::length(body->velocity()) < 0.1f; }, 600))
        << "it lands and lies";
    EXPECT_LT(body->worldCenterOfMass().y, top - 2.0f) << "lower than it stood";
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    engine::Assets::Unmount();
}

} // namespace
