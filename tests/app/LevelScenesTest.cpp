// The twelve shipped levels, each loaded from the packed assets as the game reads them: it loads
// without an error or a warning, holds what the level table gives it (bombs, destruction style, one
// voxel object per piece, a goal zone the pieces can win in), and stands still until the first bomb.
// The menu's level list plays them in order.
#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneSerializer.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/outcome/FinalSequence.h"
#include "managers/Level/LevelManager.h"
#include "tests/support/EngineHarness.h"
#include "tools/level-gen/LevelTable.h"
#include "voxel/VoxelObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

/// The packed assets the build made (they hold the generated level models), else the folder.
std::string AssetRoot() {
    if (const char* packed = std::getenv("DEMOLITION_ASSETS"); packed && std::filesystem::exists(packed)) return packed;
    return (std::filesystem::current_path() / "assets").string();
}

struct Placed {
    engine::GameObject* object;
    glm::vec3 position;
    glm::quat rotation;
};

class LevelScenes : public testing::TestWithParam<int> {};

TEST_P(LevelScenes, LoadsAsTheTableSaysAndStandsStillUntilTheFirstBomb) {
    const levelgen::LevelDescription& level = *levelgen::FindLevel(GetParam());
    const levelgen::LevelModel model = levelgen::BuildLevelModel(level);
    testing_support::EngineHarness h;
    engine::RenderOptions render;
    render.backend = engine::RenderBackend::Null;
    render.width = 540;
    render.height = 960;
    h.world().AddService(engine::CreateRenderService(render));
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    demolition::RegisterComponents();
    engine::Assets::Mount(AssetRoot());
    // As `--strict` loads it: a value the level cannot work with fails the load.
    engine::SceneSerializer::SetStrictChecks(true);
    const bool loaded = engine::SceneManager::LoadSceneNow(levelgen::LevelStem(level));
    engine::SceneSerializer::SetStrictChecks(false);
    ASSERT_TRUE(loaded);
    h.Step(5);

    auto* placement = engine::FindObjectOfType<ObjectPlacement>();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->bombCount, level.bombs);

    // One voxel object per piece, each breaking in the level's style; loose pieces carry a body.
    std::vector<Placed> pieces;
    std::vector<int> cells;
    for (const auto& object : h.world().ActiveScene().Objects()) {
        auto* voxel = object ? object->GetComponent<Trelvik::VoxelObject>() : nullptr;
        if (!voxel) continue;
        EXPECT_EQ(static_cast<int>(voxel->destructionType), level.destructionType) << object->GetName();
        EXPECT_TRUE(voxel->destructible);
        pieces.push_back({object.get(), object->transform().position(), object->transform().rotation()});
        cells.push_back(voxel->ActiveCellCount());
    }
    ASSERT_EQ(pieces.size(), model.parts.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(cells[i], model.parts[i].voxels) << pieces[i].object->GetName() << ": every cell of its model";
        EXPECT_EQ(pieces[i].object->GetComponent<engine::Rigidbody>() != nullptr, model.parts[i].loose)
            << pieces[i].object->GetName();
    }
    EXPECT_NE(engine::GameObject::FindWithTag("OrbitObj"), nullptr) << "the finger's ray has something to hit";

    auto* goal = engine::FindObjectOfType<FinalSequence>();
    ASSERT_NE(goal, nullptr);
    auto* zone = goal->GetComponent<engine::BoxCollider>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->isTrigger());

    // Five seconds without a touch: nothing moves, nothing breaks, nothing is won or lost.
    h.Step(300);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const engine::Transform& t = pieces[i].object->transform();
        SCOPED_TRACE(pieces[i].object->GetName());
        EXPECT_LT(glm::length(t.position() - pieces[i].position), 0.05f);
        EXPECT_GT(std::abs(glm::dot(t.rotation(), pieces[i].rotation)), 0.99995f) << "turned by more than a degree";
        EXPECT_EQ(pieces[i].object->GetComponent<Trelvik::VoxelObject>()->ActiveCellCount(), cells[i]);
    }
    EXPECT_FALSE(goal->winFlag);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning), 0) << h.log.Lines().back().message;
    engine::Assets::Unmount();
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelScenes, testing::Range(1, 13),
                         [](const testing::TestParamInfo<int>& info) {
                             return levelgen::LevelStem(*levelgen::FindLevel(info.param));
                         });

TEST(LevelList, TheMenuPlaysTheTwelveLevelsInOrder) {
    testing_support::EngineHarness h;
    demolition::RegisterComponents();
    engine::Assets::Mount(AssetRoot());
    // The menu as written, before its level manager's first frame loads the first level.
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("MainMenu"));
    auto* manager = engine::FindObjectOfType<Brindle::Managers::Level::LevelManager>();
    ASSERT_NE(manager, nullptr);
    const auto& list = manager->GetLevelData();
    ASSERT_EQ(list.size(), levelgen::Levels().size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].scene, levelgen::LevelStem(levelgen::Levels()[i]));
    engine::Assets::Unmount();
}

} // namespace
