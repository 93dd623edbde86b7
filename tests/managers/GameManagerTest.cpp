/*
 * Follows the player's purse from the settings store into the game manager and back: it is read in
 * the manager's first frame, changed through GiveGold, reported as a pair of new and old value,
 * and written back under one key. PurseBench creates a manager and runs that first frame, so
 * stored values and the player object have to be in place before a bench is built. Restart stands
 * for a new run of the game, after which the purse can come from the store alone.
 */
#include "managers/Game/GameManager.h"

#include "engine/storage/FolderStore.h"
#include "tests/managers/ManagersFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace managers_test {
namespace {

using Brindle::Managers::Game::GameManager;

/// A game manager past its first frame, with every purse change recorded.
struct PurseBench {
    explicit PurseBench(testing_support::EngineHarness& engine)
        : manager(engine.Create("GameManager").AddComponent<GameManager>()) {
        manager.OnPlayerGoldChangedEvent.Subscribe(
            [this](int gold, int old) { changes.emplace_back(gold, old); });
        // The first frame loads the purse and may report that as a change; the list is cleared
        // afterwards so that it holds the test's own changes.
        engine.Step();
        changes.clear();
    }
    GameManager& manager;
    std::vector<std::pair<int, int>> changes;
};

TEST_F(ManagersFixture, GivingGoldRaisesTheNewAndOldValueAndNeverGoesBelowZero) {
    PurseBench bench(h());
    bench.manager.GiveGold(4);
    bench.manager.GiveGold(-10);
    bench.manager.GiveGold(0);
    using Change = std::pair<int, int>;
    // Pairs are new value first. Taking 10 from 4 stops at 0 and reports {0, 4}, and giving 0
    // still raises the event.
    EXPECT_EQ(bench.changes, (std::vector<Change>{{4, 0}, {0, 4}, {0, 0}}));
    EXPECT_EQ(bench.manager.GetPlayerGold(), 0);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(engine::StoredSettings::GetInt("playerGem", -1), 0);
}

TEST_F(ManagersFixture, FirstFrameFindsThePlayerAndReadsTheStoredPurse) {
    engine::StoredSettings::SetInt("playerGem", 12);
    auto& playerObject = h().Create("Player");
    PurseBench bench(h());
    EXPECT_EQ(bench.manager.player.Get(), &playerObject);
    EXPECT_EQ(bench.manager.GetPlayerGold(), 12);
    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "purse: 12 coins stored"));
    EXPECT_TRUE(h().log.Contains(engine::LogLevel::Warning, "no SoundManager"));
}

TEST_F(ManagersFixture, ThePurseSurvivesARestartUnderOneKey) {
    testing_support::TempFolder data;
    engine::StoredSettings::Open(std::make_shared<engine::FolderStore>(data.Path()));
    {
        PurseBench bench(h());
        bench.manager.GiveGold(7);
    }
    // Closing the store and opening a new one on the same folder means the 7 has to come from the
    // files and not from memory.
    engine::StoredSettings::Close();
    Restart();
    engine::StoredSettings::Open(std::make_shared<engine::FolderStore>(data.Path()));
    PurseBench bench(h());
    EXPECT_EQ(bench.manager.GetPlayerGold(), 7);
    EXPECT_FALSE(engine::StoredSettings::HasKey("playerGold"));
}

TEST_F(ManagersFixture, AnOlderPurseIsReadOnceFromItsOldKeyThenKeptUnderTheNewOne) {
    engine::StoredSettings::SetInt("playerGold", 30);
    {
        PurseBench bench(h());
        EXPECT_EQ(bench.manager.GetPlayerGold(), 30);
        EXPECT_EQ(engine::StoredSettings::GetInt("playerGem", -1), 30);
        // The old key is removed once its value has moved, so a later start cannot bring back an
        // outdated purse.
        EXPECT_FALSE(engine::StoredSettings::HasKey("playerGold"));
        EXPECT_TRUE(h().log.Contains(engine::LogLevel::Info, "moved from \"playerGold\" to \"playerGem\""));
    }
    // When both exist the new key wins.
    engine::StoredSettings::SetInt("playerGold", 99);
    engine::StoredSettings::SetInt("playerGem", 5);
    Restart();
    PurseBench bench(h());
    EXPECT_EQ(bench.manager.GetPlayerGold(), 5);
}

TEST_F(ManagersFixture, ADisabledGameManagerStopsStoringThePurse) {
    PurseBench bench(h());
    bench.manager.SetEnabled(false);
    bench.manager.GiveGold(3);
    // The purse in memory is now 3, but the store still holds the 0 from before the manager was
    // disabled. The next gift after enabling writes the whole purse, 3 + 1 = 4, so the earlier
    // gift is not lost.
    EXPECT_EQ(engine::StoredSettings::GetInt("playerGem", -1), 0);
    bench.manager.SetEnabled(true);
    bench.manager.GiveGold(1);
    EXPECT_EQ(engine::StoredSettings::GetInt("playerGem", -1), 4);
}

} // namespace
} // namespace managers_test
