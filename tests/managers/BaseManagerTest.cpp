/*
 * Pins down the single-instance rule of the manager base class: the first component registers, a
 * second one switches off and loses its object, and Instance() answers null with an error while
 * nothing is registered. The frames stepped between the checks matter, because removal takes
 * effect at the end of a frame.
 */
#include "managers/Game/GameManager.h"
#include "managers/Level/LevelManager.h"
#include "managers/Lighting/LightingManager.h"
#include "tests/managers/ManagersFixture.h"

#include <gtest/gtest.h>

namespace managers_test {
namespace {

using Brindle::Managers::BaseManager;
using Brindle::Managers::Game::GameManager;
using Brindle::Managers::Lighting::LightingManager;

TEST_F(ManagersFixture, TheFirstManagerRegistersAndADuplicateRemovesItsObject) {
    auto& first = h().Create("First");
    auto& firstManager = first.AddComponent<GameManager>();
    auto& second = h().Create("Second");
    auto& secondManager = second.AddComponent<GameManager>();

    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "GameManager is ready."));
    EXPECT_EQ(h().log.Count(engine::LogLevel::Error, "Duplicate GameManager instance found, destroying."), 1);
    EXPECT_TRUE(firstManager.IsReady());
    EXPECT_FALSE(secondManager.IsReady());
    EXPECT_EQ(BaseManager<GameManager>::Instance(), &firstManager);
    // The copy acts no more (no first frame of its own) and is gone at the end of the frame.
    EXPECT_FALSE(second.activeSelf());
    // The Ref turns false once its object is destroyed, whereas the plain reference `second` must
    // not be touched after the next Step().
    engine::Ref<engine::GameObject> secondRef = second;
    h().Step();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(BaseManager<GameManager>::Instance(), &firstManager);
    // The registered one survives a scene load.
    engine::Ref<GameManager> kept = firstManager;
    // The load takes effect within the next Step(), so the scene name is checked after it.
    engine::SceneManager::LoadScene("Level1");
    h().Step();
    EXPECT_EQ(ActiveScene(), "Level1");
    EXPECT_TRUE(kept);
    EXPECT_EQ(BaseManager<GameManager>::Instance(), kept.Get());
}

TEST_F(ManagersFixture, InstanceIsNullWithOneErrorBeforeRegistrationAndAfterDestruction) {
    EXPECT_EQ(BaseManager<LightingManager>::Instance(), nullptr);
    EXPECT_EQ(
        h().log.Count(engine::LogLevel::Error, "There is no LightingManager instance but is being accessed."),
        1);

    auto& object = h().Create("Game");
    object.AddComponent<GameManager>();
    ASSERT_NE(BaseManager<GameManager>::Instance(), nullptr);
    engine::Destroy(&object);
    h().Step();
    // With the log cleared, the count of 1 below covers just the one access that follows.
    h().log.Clear();
    EXPECT_EQ(BaseManager<GameManager>::Instance(), nullptr);
    EXPECT_EQ(
        h().log.Count(engine::LogLevel::Error, "There is no GameManager instance but is being accessed."), 1);

    // A new one may register once the old one is gone.
    auto& again = h().Create("Game again").AddComponent<GameManager>();
    EXPECT_EQ(BaseManager<GameManager>::Instance(), &again);
}

} // namespace
} // namespace managers_test
