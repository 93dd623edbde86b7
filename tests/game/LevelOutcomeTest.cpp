// How a level ends: the goal zone's win and lose sequences, the finish point, the kill volume and the
// win screen's button, against the real level manager over a few small level scenes.
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/outcome/DestroyZone.h"
#include "game/outcome/FinalSequence.h"
#include "game/outcome/FinishPoint.h"
#include "game/outcome/LoseCountdown.h"
#include "game/outcome/NextLevelButton.h"
#include "game/outcome/WinReward.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "managers/GUI/GuiManager.h"
#include "managers/Game/GameManager.h"
#include "managers/Level/LevelManager.h"
#include "tests/managers/ManagersFixture.h"

#include <gtest/gtest.h>

namespace {

using Brindle::Managers::Game::GameManager;
using Brindle::Managers::GUI::GuiManager;
using Brindle::Managers::Level::LevelManager;

// Runs outcome components in a real physics world with a level manager whose first level is
// already loaded. A test puts a zone at the origin, drops tagged pieces into it and steps time
// past the deadlines of the sequence. Progress is read from CurrentLevelIndex, which moves on as
// soon as a level is asked for, and from the active scene, which follows once loading ends.
class LevelOutcome : public managers_test::ManagersFixture {
protected:
    void SetUp() override {
        ManagersFixture::SetUp();
        // Triggers and falling pieces need this service, so it goes in before a test creates its
        // first collider.
        h().world().AddService(std::make_unique<engine::PhysicsWorld>());
        levels = &h().Create("LevelManager").AddComponent<LevelManager>();
        // The level list is handed over before the first step, so the manager has it when its
        // first frame runs.
        levels->SetLevelData(Levels());
        h().Step();
        ASSERT_TRUE(StepUntilLoaded()) << "the first level is in place";
        // From here a frame is 0.05 s, 20 frames to the second. The waits in the tests stop a
        // little before and a little after a deadline, so a new step length has to be checked
        // against those margins.
        h().dt = 0.05f;
    }
    void TearDown() override {
        // The time scale is a static value that outlives the test, and the finish point changes
        // it; left alone, it would slow the tests that run afterwards.
        engine::Time::timeScale = 1.0f;
        ManagersFixture::TearDown();
    }

    /// A trigger box of size 4 around the origin with `T` on it.
    template <class T> T& Zone(const char* name) {
        // The collider is complete, with its size and trigger flag, before T is added, so T finds
        // a finished trigger box on its object. Size 4 makes the zone span -2 to 2 on each axis.
        auto& zone = h().Create(name);
        auto& box = zone.AddComponent<engine::BoxCollider>();
        box.SetSize({4, 4, 4});
        box.SetIsTrigger(true);
        return zone.AddComponent<T>();
    }
    /// A falling box at `position` with `tag`: it enters a zone around the origin in the first step.
    engine::GameObject& Piece(const char* name, const char* tag, engine::Vector3 position = {0, 0, 0}) {
        auto& piece = h().Create(name);
        piece.tag = tag;
        piece.transform().SetPosition(position);
        piece.AddComponent<engine::BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
        // The body makes the piece dynamic. A collider without one stands still, and a fixed piece
        // does not count as entering the goal zone.
        piece.AddComponent<engine::Rigidbody>();
        return piece;
    }
    // An inactive object, used for the win and lose images, which a sequence switches on later,
    // and for the bomb that a placer holds as its template.
    engine::GameObject& Hidden(const char* name) {
        auto& image = h().Create(name);
        image.SetActive(false);
        return image;
    }
    FinalSequence& GoalZone() {
        auto& goal = Zone<FinalSequence>("GoalZone");
        goal.winImg = Hidden("WinImage");
        goal.loseImg = Hidden("LoseImage");
        return goal;
    }
    /// A bomb planting with `bombs` left.
    ObjectPlacement& Placement(int bombs) {
        auto& placement = h().Create("Placer").AddComponent<ObjectPlacement>();
        placement.objectToPlace = Hidden("Bomb");
        placement.bombCount = bombs;
        return placement;
    }

    /// The last level events are a replay of level 0: failed, then started again.
    static bool EndsWithReplay() {
        const auto events = Events();
        // The size test comes first because size() - 2 is unsigned and would wrap around for fewer
        // than two events.
        return events.size() >= 2 && events[events.size() - 2] == "failed(0)" && events.back() == "started(0)";
    }

    LevelManager* levels = nullptr;
};

// Counted from the step in which the piece enters, the waits add up to 0.9, 1.1, 3.9 and 4.1 s,
// which brackets the image at 1 s and the level change at 4 s.
TEST_F(LevelOutcome, APieceInTheGoalZoneShowsTheWinImageAfterOneSecondAndLoadsTheNextLevelAfterFour) {
    FinalSequence& goal = GoalZone();
    engine::GameObject& winImage = *goal.winImg;
    Piece("Chunk", "OrbitObj");
    h().Step(); // the piece enters at this frame's fixed step
    EXPECT_TRUE(goal.winFlag);
    h().StepSeconds(0.9f);
    EXPECT_FALSE(winImage.activeSelf());
    h().StepSeconds(0.2f);
    EXPECT_TRUE(winImage.activeSelf());
    h().StepSeconds(2.8f);
    EXPECT_EQ(levels->CurrentLevelIndex, 0) << "3.9 s: still this level";
    h().StepSeconds(0.2f);
    EXPECT_EQ(levels->CurrentLevelIndex, 1);
    // The index has already changed at this point, but the scene has not; the name can be compared
    // after loading ends.
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(ActiveScene(), "Level1");
}

TEST_F(LevelOutcome, OnlyStructurePiecesWinAndEachOneStartsItsOwnWin) {
    GoalZone();
    Piece("Crate", "Untagged");
    // 5 s is longer than the 4 s a win takes, so a win started by the crate would have moved the
    // index by now.
    h().StepSeconds(5.0f);
    EXPECT_EQ(levels->CurrentLevelIndex, 0) << "an untagged object does not win";

    // Two pieces arriving together start two wins, which both ask for the next level in the same
    // frame (a second apart, the first call's scene change might already have ended the second).
    Piece("Chunk", "OrbitObj", {-1, 0, 0});
    Piece("Chunk2", "OrbitObj", {1, 0, 0});
    h().StepSeconds(3.9f);
    EXPECT_EQ(levels->CurrentLevelIndex, 0);
    h().StepSeconds(0.2f);
    // Each request moves the index at once without waiting for a load to finish, so two in the
    // same frame lead from level 0 to level 2.
    EXPECT_EQ(levels->CurrentLevelIndex, 2) << "one level further per win";
}

TEST_F(LevelOutcome, AWinWithoutALevelListStaysOnTheWinScreenWithOneInfoLine) {
    engine::Destroy(&levels->gameObject()); // a level started on its own: no level manager
    // Lets the destruction take effect before the goal zone exists, so the win finds no level
    // manager when it asks for the next level.
    h().Step();
    FinalSequence& goal = GoalZone();
    Piece("Chunk", "OrbitObj");
    h().StepSeconds(4.2f);
    EXPECT_TRUE(goal.winImg->activeSelf());
    EXPECT_EQ(h().log.Count(engine::LogLevel::Info, "no level list: "), 1);
    EXPECT_EQ(h().log.Count(engine::LogLevel::Info, "stays on the win screen"), 1);
    EXPECT_EQ(h().log.Count(engine::LogLevel::Error), 0);
}

TEST_F(LevelOutcome, AZoneOverlappingTheStandingStructureIsWarnedAboutOnce) {
    struct Case {
        const char* name;
        engine::Vector3 structureAt;
        int warnings;
    };
    // The zone spans -2..2; a 2-wide fixed piece at x = 3 only touches it, at x = 2 it overlaps.
    for (const Case& c : {Case{"beside", {3, 0, 0}, 0}, Case{"overlapping", {2, 0, 0}, 1}}) {
        SCOPED_TRACE(c.name);
        h().log.Clear();
        GoalZone();
        auto& structure = h().Create("Structure");
        structure.tag = "OrbitObj";
        structure.transform().SetPosition(c.structureAt);
        structure.AddComponent<engine::BoxCollider>().SetSize({2, 2, 2});
        h().StepSeconds(1.0f);
        EXPECT_EQ(h().log.Count(engine::LogLevel::Warning, "overlaps the structure (Structure)"), c.warnings);
        EXPECT_EQ(levels->CurrentLevelIndex, 0) << "a fixed structure does not enter the zone";
        // Reloading clears away this case's zone and structure. If they stayed, the next case
        // would run with two zones and its warning count would no longer be its own.
        levels->ReloadCurrentLevel();
        ASSERT_TRUE(StepUntilLoaded());
    }
}

// The four pieces are 1 apart and 0.5 wide, so they do not push each other, and the outermost
// reach 1.75, inside the zone's edge at 2. Without winOnce each of them would start its own win
// and move the index further.
TEST_F(LevelOutcome, WithWinOnceFivePiecesEnteringOneZoneLoadExactlyTheNextLevel) {
    GoalZone().winOnce = true;
    // Four thrown in together, the fifth half a second later, while the first win is running.
    for (const float x : {-1.5f, -0.5f, 0.5f, 1.5f}) Piece("Chunk", "OrbitObj", {x, 0, 0});
    h().StepSeconds(0.5f);
    Piece("Late", "OrbitObj");
    h().StepSeconds(6.0f);
    EXPECT_EQ(levels->CurrentLevelIndex, 1);
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(ActiveScene(), "Level1");
}

TEST_F(LevelOutcome, AWinPaysForTheBombsLeftIntoThePurseOnceAndLightsTheStars) {
    folder.Write("prefabs/Coin.json", R"({"name": "Coin"})");
    auto& cam = h().Create("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>();
    auto& game = h().Create("GameManager").AddComponent<GameManager>();
    auto& gui = h().Create("GuiManager").AddComponent<GuiManager>();
    gui.speed = 4;
    gui.target = h().Create("Purse");
    gui.coinPrefab = engine::PrefabRef("prefabs/Coin.json");
    gui.gemText = h().Create("Amount").AddComponent<engine::Text>();

    ObjectPlacement& placement = Placement(3);
    FinalSequence& goal = GoalZone();
    goal.winOnce = true;
    auto& reward = goal.gameObject().AddComponent<WinReward>();
    reward.rewardText = h().Create("Reward").AddComponent<engine::Text>();
    for (const char* name : {"Star1", "Star2", "Star3"})
        reward.stars.push_back(h().Create(name).AddComponent<engine::Image>());
    // The first frame runs with three bombs in the placer, and that number becomes the starting
    // count for the stars. Lowering bombCount before this step would make one bomb look like a
    // full set.
    h().Step();
    // Read after the first step, because the game manager loads the stored purse in its first
    // frame.
    const int purseBefore = game.GetPlayerGold();
    placement.bombCount = 1; // two of three bombs used
    Piece("Chunk", "OrbitObj", {-1, 0, 0});
    Piece("Chunk2", "OrbitObj", {1, 0, 0});
    h().Step();
    EXPECT_EQ(reward.rewardText->text, "+20 COINS") << "10 for the win, 10 for the bomb left";
    EXPECT_EQ(game.GetPlayerGold(), purseBefore) << "the coins are still on their way";
    // Long enough for the coins to reach the purse, and well short of the 4 s at which the level
    // would change.
    h().StepSeconds(1.5f);
    EXPECT_EQ(game.GetPlayerGold(), purseBefore + 20) << "paid once, for two pieces";
    EXPECT_EQ(gui.gemText->text, std::to_string(purseBefore + 20));
    // The colours are compared with each other and not with fixed values: one bomb of three is
    // under half, so the first two stars match and the third differs.
    EXPECT_EQ(reward.stars[0]->color, reward.stars[1]->color);
    EXPECT_NE(reward.stars[1]->color, reward.stars[2]->color) << "two stars of three";

    // Stars by the share of bombs left: none left gives one, under half two, half or more three.
    struct Case {
        int left, atStart, stars;
    };
    // 1 of 2 is exactly half and already gives three stars, while 2 of 5 = 0.4 gives two. A
    // starting count of 0 gives one star, whatever is left, so no share is worked out from a zero.
    for (const Case c : {Case{0, 3, 1}, {1, 3, 2}, {2, 3, 3}, {1, 2, 3}, {2, 5, 2}, {3, 5, 3}, {4, 0, 1}})
        EXPECT_EQ(WinReward::StarsFor(c.left, c.atStart), c.stars) << c.left << " of " << c.atStart;
}

TEST_F(LevelOutcome, TheLoseCountdownShowsTheSecondsLeftRedInTheLastFive) {
    ObjectPlacement& placement = Placement(1);
    FinalSequence& goal = GoalZone();
    auto& countdown = h().Create("Countdown").AddComponent<LoseCountdown>();
    countdown.goal = goal;
    countdown.label = h().Create("Label").AddComponent<engine::Text>();
    h().Step();
    EXPECT_EQ(countdown.label->text, "") << "bombs left: nothing to count";
    placement.bombCount = 0;
    // Two frames are needed: in the first the placer notices that it has no bombs left, in the
    // second the goal zone starts its 15 s.
    h().Step(2);
    EXPECT_EQ(countdown.label->text, "15 s");
    EXPECT_EQ(countdown.label->color, countdown.color);
    // About 4.8 s remain after this wait and the label reads 5, so seconds are rounded up. The 5 s
    // that follow take the countdown past its end.
    h().StepSeconds(10.2f);
    EXPECT_EQ(countdown.label->text, "5 s");
    EXPECT_EQ(countdown.label->color, countdown.warnColor);
    h().StepSeconds(5.0f);
    EXPECT_EQ(countdown.label->text, "") << "the lose image has taken over";
}

TEST_F(LevelOutcome, TheLoseImageShowsFifteenSecondsAfterTheLastBomb) {
    FinalSequence& goal = GoalZone();
    engine::GameObject& loseImage = *goal.loseImg;
    Placement(0);
    h().Step(); // the planting sets its flag, the goal zone starts the countdown
    h().Step();
    // The flag is also set by the lose countdown, so it says that a sequence has started, not that
    // the level is won.
    EXPECT_TRUE(goal.winFlag);
    h().StepSeconds(14.8f);
    EXPECT_FALSE(loseImage.activeSelf());
    h().StepSeconds(0.2f);
    EXPECT_TRUE(loseImage.activeSelf());

    goal.TryAgainButton();
    EXPECT_TRUE(EndsWithReplay());
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(ActiveScene(), "Level0") << "the retry plays the level again";
}

TEST_F(LevelOutcome, AWinAfterTheLoseImageStillWinsAndALevelWithoutBombsIsNeverLost) {
    FinalSequence& goal = GoalZone();
    engine::GameObject& loseImage = *goal.loseImg;
    Placement(0);
    // Covers the two frames before the countdown starts as well as its 15 s.
    h().StepSeconds(15.2f);
    ASSERT_TRUE(loseImage.activeSelf());
    // The flag is already set by the lost countdown, yet a piece entering now must still start a
    // win.
    Piece("Chunk", "OrbitObj");
    h().StepSeconds(4.1f);
    EXPECT_EQ(levels->CurrentLevelIndex, 1);
    ASSERT_TRUE(StepUntilLoaded());

    FinalSequence& next = GoalZone(); // no ObjectPlacement in this level
    // Longer than the 15 s countdown, so a lose sequence started without a placer would have shown
    // its image.
    h().StepSeconds(16.0f);
    EXPECT_FALSE(next.winFlag);
    EXPECT_FALSE(next.loseImg->activeSelf());
}

TEST_F(LevelOutcome, TheKillVolumeRemovesFallenObjectsAndReplaysTheLevelForTheCharacter) {
    Zone<DestroyZone>("KillVolume");
    // A Ref turns empty when its object is destroyed, which is what the check below reads. A plain
    // reference would dangle by then.
    engine::Ref<engine::GameObject> rubble = Piece("Rubble", "OrbitObj");
    h().Step(2);
    EXPECT_FALSE(rubble) << "destroyed";
    EXPECT_EQ(Events().back(), "started(0)") << "and nothing else happens";

    // The zone tells the character by its tag: other objects are removed, this one also fails the
    // level and starts it again.
    Piece("Character", "Player");
    h().Step();
    EXPECT_TRUE(EndsWithReplay());
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(ActiveScene(), "Level0");
}

TEST_F(LevelOutcome, TheFinishPointSlowsTheGameShowsTheWinScreenAndTheButtonMovesOn) {
    auto& overlay = h().Create("Overlay");
    auto& winScreen = h().Create("WinScreen");
    winScreen.transform().SetParent(&overlay.transform());
    winScreen.SetActive(false);
    auto& gui = overlay.AddComponent<GuiManager>();
    // The manager that opens the screen and the button that closes it both refer to this one
    // object, which starts hidden.
    gui.winScreenUI = winScreen;
    auto& button = winScreen.AddComponent<NextLevelButton>();
    button.winScreen = winScreen;

    Zone<FinishPoint>("Finish");
    Piece("Box", "Untagged", {0, 0, 0});
    h().Step(2);
    EXPECT_EQ(engine::Time::timeScale, 1.0f) << "only a ball finishes";
    Piece("Ball", "Ball", {0, 0, 0});
    h().Step();
    EXPECT_FLOAT_EQ(engine::Time::timeScale, FinishPoint::WinTimeScale);
    EXPECT_TRUE(winScreen.activeSelf());

    // Called directly, without a pointer press. The click has to restore the time scale as well as
    // load the next level, since the scale is global and the new level would otherwise run slowed
    // down.
    button.OnClickButton();
    EXPECT_FALSE(winScreen.activeSelf());
    EXPECT_EQ(engine::Time::timeScale, 1.0f);
    EXPECT_EQ(levels->CurrentLevelIndex, 1);
}

} // namespace
