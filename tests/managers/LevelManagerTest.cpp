/*
 * Checks which scene the level manager loads, which index it ends on and which analytics events it
 * sends for a start, a win, a reload and a wrap past the last level. The first frame starts the
 * first load by itself; later loads come from LoadNextLevel() and ReloadCurrentLevel(). Loads are
 * asynchronous, so scene names are compared after StepUntilLoaded(), and Events() accumulates from
 * the start of the test.
 */
#include "managers/Level/LevelManager.h"
#include "tests/managers/ManagersFixture.h"

#include <gtest/gtest.h>

namespace managers_test {
namespace {

using Brindle::Managers::Level::LevelManager;

class LevelManagerTest : public ManagersFixture {
protected:
    /// A level manager over the test levels, past its first frame and its first level's load.
    LevelManager& StartedManager(int editorIndex = 0) {
        auto& manager = h().Create("LevelManager").AddComponent<LevelManager>();
        // The list and the index must be set before Step(), because the manager's first frame
        // already starts loading.
        manager.SetLevelData(Levels());
        manager.CurrentLevelIndex = editorIndex;
        h().Step();
        // EXPECT instead of ASSERT, as gtest's fatal checks need a function that returns void.
        EXPECT_TRUE(StepUntilLoaded());
        return manager;
    }
};

TEST_F(LevelManagerTest, AFreshStartLoadsTheFirstLevelAndReportsItStarted) {
    StartedManager();
    EXPECT_EQ(ActiveScene(), "Level0");
    EXPECT_EQ(Events(), std::vector<std::string>{"started(0)"});
    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "Loading scene Level0."));
    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "Scene Level0 loaded."));
}

TEST_F(LevelManagerTest, AnEditorIndexStillStartsWithTheFirstSceneButReportsThatIndex) {
    StartedManager(2);
    EXPECT_EQ(ActiveScene(), "Level0");
    EXPECT_EQ(Events(), std::vector<std::string>{"started(2)"});
}

TEST_F(LevelManagerTest, WinningLevelZeroReportsStartedCompletedStartedOfTheNext) {
    auto& manager = StartedManager();
    manager.LoadNextLevel();
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(manager.CurrentLevelIndex, 1);
    EXPECT_EQ(ActiveScene(), "Level1");
    // The index moves from 0 to 1 before the events go out, so "completed" carries 1, the level
    // being entered, and "started(1)" appears on both sides of it.
    EXPECT_EQ(Events(), (std::vector<std::string>{"started(0)", "started(1)", "completed(1)", "started(1)"}));
    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "YENİ LOGGGGGGGGLevel1"));
}

TEST_F(LevelManagerTest, ReloadReportsFailedThenStartedAndLoadsTheSameScene) {
    auto& manager = StartedManager();
    // The reload goes by this index and not by the active scene: Level0 is loaded, yet Level2
    // comes up.
    manager.CurrentLevelIndex = 2;
    manager.ReloadCurrentLevel();
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(ActiveScene(), "Level2");
    EXPECT_EQ(Events(), (std::vector<std::string>{"started(0)", "failed(2)", "started(2)"}));
}

TEST_F(LevelManagerTest, TwoCallsBeforeTheFirstLoadFinishesAdvanceByTwo) {
    auto& manager = StartedManager();
    manager.LoadNextLevel();
    // No frame passes between the calls, so the second replaces the pending load of Level1 while
    // the index goes from 0 through 1 to 2.
    manager.LoadNextLevel();
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(manager.CurrentLevelIndex, 2);
    EXPECT_EQ(ActiveScene(), "Level2");
    // The replaced load does not claim to have loaded.
    EXPECT_FALSE(h().log.Contains(engine::LogLevel::Info, "Scene Level1 loaded."));
    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "Scene Level2 loaded."));
}

TEST_F(LevelManagerTest, AfterTheLastLevelTheFirstComesAgainWithOneInfoLine) {
    auto& manager = StartedManager();
    // Index 3 is the last of the four levels; the next would be 4, so it wraps to 0 and the events
    // carry 0.
    manager.CurrentLevelIndex = LevelCount - 1;
    h().log.Clear();
    manager.LoadNextLevel();
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(manager.CurrentLevelIndex, 0);
    EXPECT_EQ(ActiveScene(), "Level0");
    EXPECT_EQ(h().log.Count(engine::LogLevel::Info, "was the last one"), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"started(0)", "started(0)", "completed(0)", "started(0)"}));
}

TEST_F(LevelManagerTest, AnEmptyListOrAnIndexOutsideItIsOneErrorAndNoLoad) {
    // Built without StartedManager(), which would hand it the level list.
    auto& manager = h().Create("LevelManager").AddComponent<LevelManager>();
    h().Step();
    EXPECT_EQ(h().log.Count(engine::LogLevel::Error, "LevelManager has no levels to load"), 1);
    manager.LoadNextLevel();
    manager.SetLevelData(Levels());
    manager.CurrentLevelIndex = 9;
    manager.ReloadCurrentLevel();
    EXPECT_EQ(h().log.Count(engine::LogLevel::Error, "Level index 9 is outside the level list (4 levels)."),
              1);
    EXPECT_FALSE(engine::SceneManager::PendingAsyncLoad().valid());
    // The refused reload sends no "failed" event either.
    EXPECT_TRUE(Events().empty());
}

} // namespace
} // namespace managers_test
