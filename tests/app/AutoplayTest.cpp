// The machine player: its choices from what it sees, its table, and the shipped bomb level played
// by it through injected pointer input alone, from a camera on the wrong side and through a lost
// try and its retry button.
#include "app/ComponentRegistration.h"
#include "app/autoplay/AutoplayPlayer.h"
#include "app/autoplay/HoldPlanner.h"
#include "app/autoplay/ResultTable.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputService.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/outcome/FinalSequence.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Primitives.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneSerializer.h"
#include "engine/sdk/QuorvelSdk.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/UiService.h"
#include "game/bombs/ObjectPlacement.h"
#include "managers/Level/LevelManager.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using autoplay::HoldPlanner;
using autoplay::HoldPreference;
using autoplay::ScreenHit;
using engine::Vector3;

TEST(HoldPlanner, TheCameraIsTurnedToTheSideAwayFromTheGoal) {
    struct Case {
        Vector3 camera;
        float offset;
        float expected;
    };
    // Structure at the origin, goal towards +x: the wanted side is -x.
    const Case cases[] = {
        {{-10, 5, 0}, 0.0f, 0.0f},  // already there
        {{0, 5, -10}, 0.0f, 90.0f}, // a quarter turn (right-handed about +y takes -z to -x)
        {{0, 5, 10}, 0.0f, -90.0f},
        {{-10, 5, 0}, 35.0f, 35.0f}, // the try's offset turns further
    };
    for (const Case& c : cases)
        EXPECT_NEAR(HoldPlanner::YawError(c.camera, {0, 0, 0}, {20, 0, 0}, c.offset), c.expected, 0.01f)
            << "camera " << c.camera.x << "," << c.camera.z;
    EXPECT_NEAR(std::abs(HoldPlanner::YawError({10, 5, 0}, {0, 0, 0}, {20, 0, 0}, 0.0f)), 180.0f, 0.01f)
        << "from the goal's side: half a turn";
    EXPECT_NEAR(HoldPlanner::Elevation({0, 10, -10}, {0, 0, 0}), 45.0f, 0.01f);
}

TEST(HoldPlanner,
     TheFaceWhoseBlastPushesTowardsTheGoalWinsThenThePieceNearerTheGoalAndAFailedPointIsAvoided) {
    const engine::Bounds structure = engine::Bounds::FromMinMax({-2, 0, -2}, {2, 10, 2});
    const engine::Bounds goal = engine::Bounds::FromMinMax({10, 0, -2}, {14, 2, 2});
    // Points of a tower hanging from its middle, unless another pivot is given.
    auto at = [](Vector3 point, Vector3 normal, Vector3 pivot = {0, 5, 0}) {
        ScreenHit hit;
        hit.hit = hit.structure = true;
        hit.point = point;
        hit.normal = normal;
        hit.pivot = pivot;
        return autoplay::Sample{{0, 0}, hit};
    };
    const auto farFace = at({-2, 6, 0}, {-1, 0, 0}); // a blast here drives the tower towards +x
    const auto nearFace = at({2, 6, 0}, {1, 0, 0});
    const auto roof = at({0, 10, 0}, {0, 1, 0});
    HoldPreference preference;
    auto best = HoldPlanner::Choose({nearFace, roof, farFace}, structure, goal, preference);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, farFace.hit.point);

    preference.avoid.push_back(farFace.hit.point);
    best = HoldPlanner::Choose({nearFace, roof, farFace}, structure, goal, preference);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, roof.hit.point)
        << "the far face failed before; the roof pushes no worse than sideways";

    // A bomb already went off on the far face in this try and the level goes on: somewhere else,
    // but a lower point of the same face still beats the roof.
    HoldPreference afterOneBomb;
    afterOneBomb.bombed.push_back(farFace.hit.point);
    const auto lowerFarFace = at({-2, 2, 0}, {-1, 0, 0});
    best = HoldPlanner::Choose({farFace, roof, lowerFarFace}, structure, goal, afterOneBomb);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, lowerFarFace.hit.point);

    // Two loose crates' far faces at the same height: the one nearer the goal.
    const auto nearCrate = at({6, 6, 0}, {-1, 0, 0}, {7, 6, 0});
    const auto farCrate = at({-6, 6, 0}, {-1, 0, 0}, {-5, 6, 0});
    best = HoldPlanner::Choose({farCrate, nearCrate}, structure, goal, {});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, nearCrate.hit.point);
    auto blockedNearCrate = nearCrate;
    blockedNearCrate.hit.blocked = true; // another crate stands between it and the goal
    best = HoldPlanner::Choose({blockedNearCrate, farCrate}, structure, goal, {});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, farCrate.hit.point);

    // A fixed tower hanging from its foot on the goal's side: the far face drives what it breaks
    // off towards the goal, but behind the tower's bulk that only lands on the tower, so once its
    // way out is known to be blocked the roof (whose pieces fall off towards the goal) wins.
    auto fixedFarFace = at({-2, 6, 0}, {-1, 0, 0}, {2, 0, 0});
    auto fixedRoof = at({0, 10, 0}, {0, 1, 0}, {2, 0, 0});
    fixedFarFace.hit.fixed = fixedRoof.hit.fixed = true;
    best = HoldPlanner::Choose({fixedFarFace, fixedRoof}, structure, goal, {});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, fixedFarFace.hit.point) << "with its way out not asked yet";
    fixedFarFace.hit.buried = true;
    best = HoldPlanner::Choose({fixedFarFace, fixedRoof}, structure, goal, {});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.point, fixedRoof.hit.point);

    // A piece is driven from the bomb towards the point it hangs from: on the roof of a tower that
    // hangs from its foot on the goal's side, the far end of the roof pushes it over towards the
    // goal, the end above the foot only pushes it down.
    const Vector3 foot{2, 0, 0};
    const auto roofFarEnd = at({-1.8f, 10, 0}, {0, 1, 0}, foot);
    const auto roofAboveFoot = at({2, 10, 0}, {0, 1, 0}, foot);
    EXPECT_GT(HoldPlanner::Score(roofFarEnd.hit, structure, goal, {}),
              HoldPlanner::Score(roofAboveFoot.hit, structure, goal, {}) + 0.5f);

    ScreenHit sky; // nothing of the structure
    EXPECT_FALSE(HoldPlanner::Choose({{{0, 0}, sky}}, structure, goal, {}));
}

// What the screen shows of a fixed tower, sampled every 10 px: 20 units wide from `footTop` up to
// 40, and `footWidth` wide below it at its back (x > 0).
std::vector<autoplay::Sample> TowerOnFoot(engine::GameObject* piece, float footWidth, float footTop) {
    std::vector<autoplay::Sample> samples;
    for (float y = 0; y < 40; y += 1)
        for (float x = -10; x < 10; x += 1) {
            const bool foot = y < footTop;
            if (foot && x < 10 - footWidth) continue;
            ScreenHit hit;
            hit.hit = hit.structure = hit.fixed = true;
            hit.object = piece;
            hit.point = {x, y, 0};
            hit.normal = {0, 0, -1};
            samples.push_back({{100 + 10 * x, 100 + 10 * y}, hit});
        }
    return samples;
}

TEST(HoldPlanner, AFixedPieceOnANarrowFootIsHeldAtTheFoot) {
    testing_support::EngineHarness h;
    engine::GameObject& tower = h.Create("Tower");
    engine::GameObject& other = h.Create("Other");
    const auto foot = HoldPlanner::FindFoot(TowerOnFoot(&tower, 4, 12));
    ASSERT_TRUE(foot);
    EXPECT_EQ(foot->piece, &tower);
    EXPECT_LT(foot->height, 3.0f) << "the lowest narrow band: the foot's bottom may be hidden";
    EXPECT_FALSE(HoldPlanner::FindFoot(TowerOnFoot(&tower, 20, 12))) << "a plain tower has no foot";
    EXPECT_FALSE(HoldPlanner::FindFoot(TowerOnFoot(&tower, 12, 12))) << "a foot wider than half is no neck";
    auto loose = TowerOnFoot(&tower, 4, 12);
    for (auto& sample : loose) sample.hit.fixed = false;
    EXPECT_FALSE(HoldPlanner::FindFoot(loose)) << "a loose piece is pushed, not felled";

    // With the foot known, its back face wins over the rest of the tower and over another piece,
    // even where the structure stands between the bomb and the goal.
    const engine::Bounds structure = engine::Bounds::FromMinMax({-10, 0, -2}, {10, 40, 2});
    const engine::Bounds goal = engine::Bounds::FromMinMax({-4, 0, -40}, {4, 4, -30});
    HoldPreference preference;
    preference.footHeight = foot->height;
    preference.footPiece = &tower;
    auto hit = [&](engine::GameObject* piece, Vector3 point) {
        ScreenHit h;
        h.hit = h.structure = h.fixed = h.buried = true;
        h.object = piece;
        h.point = point;
        h.normal = {0, 0, 1};
        h.pivot = {0, 0, -2};
        return autoplay::Sample{{0, 0}, h};
    };
    const auto atFoot = hit(&tower, {8, 1, 2}), midway = hit(&tower, {0, 20, 2}),
               elsewhere = hit(&other, {8, 1, 2});
    auto best = HoldPlanner::Choose({midway, elsewhere, atFoot}, structure, goal, preference);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit.object, &tower);
    EXPECT_EQ(best->hit.point, atFoot.hit.point);
}

TEST(ResultTable, PrintsARowPerLevelAndIsWonOnlyWhenEveryLevelIs) {
    autoplay::ResultTable table;
    EXPECT_FALSE(table.AllWon()) << "nothing played is not a win";
    table.Add({.number = 1,
               .scene = "Level01",
               .won = true,
               .bombsUsed = 2,
               .bombCount = 5,
               .seconds = 21.25,
               .attempts = 1});
    EXPECT_TRUE(table.AllWon());
    table.Add({.number = 2,
               .scene = "Level02",
               .won = false,
               .bombsUsed = 3,
               .bombCount = 3,
               .seconds = 80.0,
               .attempts = 3,
               .note = "out of tries"});
    EXPECT_FALSE(table.AllWon());
    std::ostringstream out;
    table.Print(out);
    EXPECT_NE(out.str().find("    1  Level01          won        2/5      21.2         1\n"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("lost       3/3      80.0         3  (out of tries)"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("autoplay: 1 of 2 level(s) won"), std::string::npos);
}

/// The game as it runs for the player (null renderer, input, UI, physics, analytics in memory) with
/// a level manager whose list is the shipped bomb level, and the machine player on top.
class AutoplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StoredSettings::Close();
        engine::RenderOptions render;
        render.backend = engine::RenderBackend::Null;
        render.width = 540;
        render.height = 960;
        h.world().AddService(engine::CreateRenderService(render));
        h.world().AddService(std::make_unique<engine::InputService>());
        h.world().AddService(std::make_unique<engine::UiService>());
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        sdk = &engine::QuorvelSdk::Install(h.world(), {});
        demolition::RegisterComponents();
        engine::Assets::Mount((std::filesystem::current_path() / "assets").string());
    }
    void TearDown() override {
        if (HasFailure() && getenv("AUTOPLAY_LOG"))
            for (const auto& l : h.log.Lines()) printf("%s\n", l.message.c_str());
        engine::Assets::Unmount();
    }

    autoplay::AutoplayPlayer& Play(int maxAttempts, int levelCount = 1, std::string level = {}, int loops = 1) {
        auto& levels = h.Create("LevelManager").AddComponent<Brindle::Managers::Level::LevelManager>();
        std::vector<Brindle::Managers::Level::LevelData> list;
        for (int i = 1; i <= levelCount; ++i) list.push_back({i, "BombLevel"});
        levels.SetLevelData(std::move(list));
        auto service = std::make_unique<autoplay::AutoplayPlayer>(
            autoplay::AutoplaySettings{.level = std::move(level), .maxAttempts = maxAttempts, .loops = loops});
        auto& player = *service;
        h.world().AddService(std::move(service));
        return player;
    }
    /// Runs frames until the player is done; `onLevel` runs on the first frame of every level load.
    bool RunUntilDone(autoplay::AutoplayPlayer& player, const std::function<void()>& onLevel, int maxFrames) {
        engine::Scene* seen = nullptr;
        return h.StepUntil(
            [&] {
                if (engine::SceneManager::PendingAsyncLoad().valid())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the loader's worker
                engine::Scene* active = &h.world().ActiveScene();
                if (active != seen && active->name() == "BombLevel") {
                    seen = active;
                    onLevel();
                }
                return player.Done();
            },
            maxFrames);
    }

    testing_support::EngineHarness h;
    engine::QuorvelSdk* sdk = nullptr;
};

TEST_F(AutoplayRun, FromTheGoalsSideAndLevelWithTheTowerItSwipesRoundTiltsPlantsAndWins) {
    auto& player = Play(2);
    auto turnCamera = [] {
        // Stand the camera on the goal's side of the tower, level with its middle, looking at it.
        auto* cam = engine::Camera::main();
        auto* goal = engine::GameObject::Find("GoalZone");
        auto* tower = engine::GameObject::Find("Structure");
        ASSERT_TRUE(cam && goal && tower);
        const Vector3 centre = tower->transform().position() + Vector3(0, 15, 0);
        Vector3 toGoal = goal->transform().position() - centre;
        toGoal.y = 0;
        const Vector3 eye = centre + glm::normalize(toGoal) * 60.0f;
        cam->transform().SetPosition(eye);
        cam->transform().LookAt(centre);
    };
    ASSERT_TRUE(RunUntilDone(player, turnCamera, 8000));
    ASSERT_EQ(player.Table().Rows().size(), 1u);
    const auto& row = player.Table().Rows()[0];
    EXPECT_TRUE(row.won) << row.note;
    EXPECT_GE(row.bombsUsed, 1);
    EXPECT_EQ(row.bombCount, 3);
    EXPECT_EQ(player.ExitStatus(), 0);
    EXPECT_GE(h.log.Count(engine::LogLevel::Info, "px to turn the camera"), 1) << "it orbited by swiping";
    EXPECT_GE(h.log.Count(engine::LogLevel::Info, "px upwards to tilt the camera"), 1)
        << "and tilted to look down";
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
}

TEST_F(AutoplayRun, EveryLevelOfTheListIsPlayedInTurnAndTheRunEndsAfterTheLast) {
    auto& player = Play(2, 2);
    ASSERT_TRUE(RunUntilDone(
        player, [] {}, 8000));
    ASSERT_EQ(player.Table().Rows().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& row = player.Table().Rows()[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.number, i + 1);
        EXPECT_TRUE(row.won) << "level " << i + 1 << ": " << row.note;
        EXPECT_EQ(row.attempts, 1);
    }
    EXPECT_EQ(player.ExitStatus(), 0);
    EXPECT_TRUE(h.world().QuitRequested()) << "the player ends the run";
}

TEST_F(AutoplayRun, WithTwoPassesTheListIsPlayedTwiceWithATablePerPass) {
    auto& player = Play(2, 2, {}, 2);
    int levelLoads = 0;
    ASSERT_TRUE(RunUntilDone(
        player, [&] { ++levelLoads; }, 16000));
    ASSERT_EQ(player.FinishedLoops().size(), 1u);
    const autoplay::ResultTable* passes[] = {&player.FinishedLoops()[0], &player.Table()};
    for (const autoplay::ResultTable* pass : passes) {
        ASSERT_EQ(pass->Rows().size(), 2u);
        EXPECT_EQ(pass->Rows()[0].number, 1);
        EXPECT_EQ(pass->Rows()[1].number, 2);
        EXPECT_TRUE(pass->AllWon());
    }
    EXPECT_EQ(levelLoads, 5) << "two passes of two levels, each won once, and the game's wrap after the last win: "
                                "the second pass goes on where the game wrapped, with no level opened by the player";
    EXPECT_EQ(player.ExitStatus(), 0);
    EXPECT_TRUE(h.world().QuitRequested());
}

TEST_F(AutoplayRun, OneLevelAskedForIsOpenedAfterTheGameOpensTheFirst) {
    auto& player = Play(2, 3, "3");
    ASSERT_TRUE(RunUntilDone(
        player, [] {}, 8000));
    ASSERT_EQ(player.Table().Rows().size(), 1u);
    EXPECT_EQ(player.Table().Rows()[0].number, 3);
    EXPECT_TRUE(player.Table().Rows()[0].won);
    std::vector<int> started;
    for (const auto& e : sdk->SentEvents())
        if (e.event == "level_started") started.push_back(e.level);
    // The first level as the game opens it, the one asked for, then the win's move to the next one
    // (the first again), which the level manager reports as started twice.
    EXPECT_EQ(started, (std::vector<int>{0, 2, 0, 0}));
}

TEST_F(AutoplayRun, ALostTryEndsWithTheRetryButtonPressedAndTheLastTryCounts) {
    auto& player = Play(2);
    int loads = 0;
    auto makeUnwinnable = [&] {
        ++loads;
        // The goal far out of reach and one bomb: every try is lost.
        engine::GameObject::Find("GoalZone")->transform().SetPosition({0, 500, 0});
        engine::GameObject::Find("Placer")->GetComponent<ObjectPlacement>()->bombCount = 1;
    };
    ASSERT_TRUE(RunUntilDone(player, makeUnwinnable, 12000));
    EXPECT_EQ(loads, 2) << "the retry button replayed the level once";
    ASSERT_EQ(player.Table().Rows().size(), 1u);
    const auto& row = player.Table().Rows()[0];
    EXPECT_FALSE(row.won);
    EXPECT_EQ(row.attempts, 2);
    EXPECT_EQ(row.bombsUsed, 1);
    EXPECT_EQ(row.bombCount, 1);
    EXPECT_GT(row.seconds, 30.0) << "two tries of a bomb and the 15 s before the lose screen";
    EXPECT_EQ(player.ExitStatus(), 1);
    int failed = 0;
    for (const auto& e : sdk->SentEvents()) failed += e.event == "level_failed" ? 1 : 0;
    EXPECT_EQ(failed, 1) << "the retry reported the lost try";
}

TEST_F(AutoplayRun, LooseCratesArePushedIntoTheGoal) {
    // The tower gives way to a stack of loose crates (pieces of the structure with bodies of their
    // own, nothing to break off): only a blast's push can send one into the goal zone, and pushing
    // the crate with another one between it and the goal does not.
    auto& player = Play(3);
    auto stackCrates = [this] {
        auto* tower = engine::GameObject::Find("Structure");
        engine::Physics::SyncTransforms();
        const Vector3 centre = autoplay::ScreenReader::StructureBounds()->center;
        tower->SetActive(false);
        int n = 0;
        for (Vector3 at : {Vector3(-2.1f, 2, 0), Vector3(2.1f, 2, 0), Vector3(0, 6.1f, 0)}) {
            auto& crate = h.Create(("Crate" + std::to_string(n++)).c_str());
            crate.tag = "OrbitObj";
            crate.transform().SetPosition({centre.x + at.x, at.y, centre.z + at.z});
            crate.transform().SetLocalScale({4, 4, 4});
            crate.AddComponent<engine::MeshFilter>().sharedMesh = engine::BuiltinMesh("builtin/Cube");
            crate.AddComponent<engine::MeshRenderer>();
            crate.AddComponent<engine::BoxCollider>();
            crate.AddComponent<engine::Rigidbody>().SetMass(40.0f);
        }
    };
    ASSERT_TRUE(RunUntilDone(player, stackCrates, 30000));
    const auto& row = player.Table().Rows()[0];
    EXPECT_TRUE(row.won) << row.note;
    EXPECT_GE(row.bombsUsed, 1);
    EXPECT_EQ(row.attempts, 1) << "the unblocked crate (on top) is pushed first";
}

TEST_F(AutoplayRun, ADoubleWinThatCarriesTheGamePastTheNextLevelCountsAndTheSkippedLevelIsPlayed) {
    // Three levels (copies of the bomb level under their own names). When the first win asks the
    // level manager for the next level, a second piece's win asks again before the load is done,
    // as two pieces arriving close together do: the game goes straight on to the third level.
    testing_support::TempFolder copy;
    std::filesystem::copy(std::filesystem::current_path() / "assets", copy.Path(),
                          std::filesystem::copy_options::recursive);
    for (const char* name : {"BombLevelB", "BombLevelC"})
        std::filesystem::copy_file(copy.Path() / "scenes/BombLevel.json",
                                   copy.Path() / "scenes" / (std::string(name) + ".json"));
    engine::Assets::Mount(copy.Path().string());
    engine::SceneSerializer::ClearCache();

    auto& levels = h.Create("LevelManager").AddComponent<Brindle::Managers::Level::LevelManager>();
    levels.SetLevelData({{1, "BombLevel"}, {2, "BombLevelB"}, {3, "BombLevelC"}});
    auto service = std::make_unique<autoplay::AutoplayPlayer>(autoplay::AutoplaySettings{.maxAttempts = 2});
    auto& player = *service;
    h.world().AddService(std::move(service));
    bool doubled = false;
    ASSERT_TRUE(h.StepUntil(
        [&] {
            if (engine::SceneManager::PendingAsyncLoad().valid())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!doubled && levels.CurrentLevelIndex == 1) {
                doubled = true;
                levels.LoadNextLevel();
            }
            return player.Done();
        },
        30000));
    ASSERT_TRUE(doubled);
    const auto& rows = player.Table().Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].won) << rows[i].scene << ": " << rows[i].note;
    EXPECT_EQ(rows[1].scene, "BombLevelB") << "the level the game went past was opened and played";
    EXPECT_EQ(player.ExitStatus(), 0);
}

TEST_F(AutoplayRun, WithoutALevelListOnlyTheWinTheGameShowsCounts) {
    // The bomb level on its own, its goal zone laid over the foot of the tower and its win image
    // taken away: pieces lie in the zone's box all along, but the game never shows a win.
    auto service = std::make_unique<autoplay::AutoplayPlayer>(
        autoplay::AutoplaySettings{.level = "BombLevel", .maxAttempts = 1});
    auto& player = *service;
    h.world().AddService(std::move(service));
    engine::Scene* moved = nullptr; // the level the zone was moved in (each try opens it afresh)
    ASSERT_TRUE(h.StepUntil(
        [&] {
            if (engine::SceneManager::PendingAsyncLoad().valid())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine::Scene* active = &h.world().ActiveScene();
            auto* goal = engine::GameObject::Find("GoalZone");
            engine::Physics::SyncTransforms();
            const auto tower = autoplay::ScreenReader::StructureBounds();
            if (active != moved && goal && tower) {
                moved = active;
                goal->transform().SetPosition({tower->center.x, tower->min().y, tower->center.z});
                if (auto* outcome = engine::FindObjectOfType<FinalSequence>()) outcome->winImg.Reset();
            }
            return player.Done();
        },
        30000));
    ASSERT_TRUE(moved);
    ASSERT_EQ(player.Table().Rows().size(), 1u);
    const auto& row = player.Table().Rows()[0];
    EXPECT_FALSE(row.won) << "a piece's box in the zone is no win";
    EXPECT_EQ(row.bombCount, 3);
    EXPECT_NE(player.ExitStatus(), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "the game shows its win"), 0);
}

/// The bomb level with its goal zone moved round the tower to another side (the same distance from
/// the tower's middle, its long side along the tower).
class AutoplayGoalSide : public AutoplayRun, public ::testing::WithParamInterface<int> {};

TEST_P(AutoplayGoalSide, TheGoalIsReachedOnEverySide) {
    auto& player = Play(3);
    const int side = GetParam();
    auto moveGoal = [side] {
        auto* goal = engine::GameObject::Find("GoalZone");
        engine::Physics::SyncTransforms();
        const Vector3 centre = autoplay::ScreenReader::StructureBounds()->center;
        Vector3 offset = goal->transform().position() - centre;
        offset.y = 0;
        const Vector3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        Vector3 at = centre + sides[side] * glm::length(offset);
        at.y = goal->transform().position().y;
        goal->transform().SetPosition(at);
        if (side >= 2) goal->transform().SetEulerAngles({0, 90, 0});
    };
    ASSERT_TRUE(RunUntilDone(player, moveGoal, 30000));
    ASSERT_EQ(player.Table().Rows().size(), 1u);
    const auto& row = player.Table().Rows()[0];
    EXPECT_TRUE(row.won) << row.note;
    EXPECT_GE(row.bombsUsed, 1) << "won by a blast, not by the zone overlapping the tower";
}
INSTANTIATE_TEST_SUITE_P(Sides, AutoplayGoalSide, ::testing::Values(0, 1, 2, 3));

} // namespace
