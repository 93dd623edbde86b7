// The shipped bomb level, played end to end by a scripted finger and nothing else: held on the
// tower, it plants a bomb; the blast breaks cells out of the tower and the pieces fall.
#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputService.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiService.h"
#include "game/bombs/ObjectPlacement.h"
#include "tests/support/EngineHarness.h"
#include "voxel/VoxelObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

/// The game's services on the null renderer (540 × 960), the scripted finger, the shipped assets.
void StartBombLevel(testing_support::EngineHarness& h, std::vector<engine::InputScript::Hold> holds) {
    engine::RenderOptions render;
    render.backend = engine::RenderBackend::Null;
    render.width = 540;
    render.height = 960;
    h.world().AddService(engine::CreateRenderService(render));
    h.world().AddService(std::make_unique<engine::InputScript>(std::move(holds)));
    h.world().AddService(std::make_unique<engine::InputService>());
    h.world().AddService(std::make_unique<engine::UiService>());
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    demolition::RegisterComponents();
    engine::Assets::Mount((std::filesystem::current_path() / "assets").string());
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("BombLevel"));
}

TEST(BombLevelRun, AHeldFingerPlantsABombThatBreaksTheTowerAndItsPiecesFall) {
    testing_support::EngineHarness h;
    // The finger on the middle of the tower's front, from frame 10 until the bomb is surely in.
    StartBombLevel(h, {{{270.0f, 420.0f}, 10, 60}});

    h.Step(5);
    auto* tower = engine::GameObject::Find("Structure")->GetComponent<Trelvik::VoxelObject>();
    auto* placement = engine::GameObject::Find("Placer")->GetComponent<ObjectPlacement>();
    ASSERT_TRUE(tower && placement);
    const int cellsBefore = tower->ActiveCellCount();
    EXPECT_FALSE(engine::GameObject::Find("Bomb")) << "the bomb waits, disabled, to be planted";

    ASSERT_TRUE(h.StepUntil([&] { return placement->bombCount == 2; }, 80)) << "a bomb is planted while the finger is held";
    engine::GameObject* planted = engine::GameObject::Find("Bomb");
    ASSERT_NE(planted, nullptr);
    EXPECT_LT(planted->transform().position().z, -8.0f) << "on the tower's front face, half a unit off it";

    ASSERT_TRUE(h.StepUntil([&] { return tower->ActiveCellCount() < cellsBefore; }, 260)) << "the blast breaks cells out";
    std::map<const engine::GameObject*, float> heights;
    h.Step(2);
    for (const auto& object : h.world().ActiveScene().Objects())
        if (object && object->GetName() == "Structure Fragment" && object->activeInHierarchy())
            heights[object.get()] = object->transform().position().y;
    ASSERT_FALSE(heights.empty()) << "pieces split off";
    h.StepSeconds(2.0f);
    int fallen = 0;
    for (const auto& object : h.world().ActiveScene().Objects())
        if (auto it = heights.find(object.get()); object && it != heights.end() && object->transform().position().y < it->second - 1.0f)
            ++fallen;
    EXPECT_GT(fallen, static_cast<int>(heights.size()) / 2) << "most pieces fell";
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    engine::Assets::Unmount();
}

} // namespace
