#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdk/QuorvelSdk.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "managers/GUI/GuiManager.h"
#include "managers/Level/LevelManager.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Brindle::Managers::BaseManager;
using Brindle::Managers::GUI::GuiManager;
using Brindle::Managers::Level::LevelManager;

std::string ActiveScene() {
    return engine::SceneManager::GetActiveScene().name();
}

/// Steps until `scene` is active and has had its first frame; frames of the test take no real
/// time, so the loader's worker gets a moment between them.
bool StepUntilActive(testing_support::EngineHarness& h, const std::string& scene) {
    const bool reached = h.StepUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return ActiveScene() == scene;
        },
        2000);
    h.Step();
    return reached;
}

/// The shipped start-up: Boot, MainMenu and its overlay, the first level; a coin flight; then the win panel's
/// button as a player presses it.
TEST(MainMenu, FromBootThroughTheFirstLevelTheCoinFlightAndTheWinButton) {
    engine::StoredSettings::Close();
    engine::StoredSettings::SetInt("playerGem", 41);
    testing_support::EngineHarness h;
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    auto& sdk = engine::QuorvelSdk::Install(h.world(), {});
    demolition::RegisterComponents();
    // The packed assets, as the game reads them: the levels stand models the build generates.
    const char* packed = std::getenv("DEMOLITION_ASSETS");
    engine::Assets::Mount(packed && std::filesystem::exists(packed) ? std::string(packed)
                                                                    : (std::filesystem::current_path() / "assets").string());

    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Boot"));
    ASSERT_TRUE(StepUntilActive(h, "Level01"));
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    ASSERT_EQ(sdk.SentEvents().size(), 1u);
    EXPECT_EQ(sdk.SentEvents()[0], (engine::AnalyticsEvent{0, "level_started", 0}));

    GuiManager* gui = BaseManager<GuiManager>::Instance();
    ASSERT_NE(gui, nullptr);
    engine::Transform& overlay = gui->transform();
    auto* loading = overlay.Find("LoadingScreen");
    auto* win = overlay.Find("WinScreen");
    auto* purse = overlay.Find("Purse/Amount");
    ASSERT_TRUE(loading && win && purse);
    EXPECT_FALSE(loading->gameObject().activeSelf()) << "the level is in view";
    EXPECT_EQ(purse->gameObject().GetComponent<engine::Text>()->text, "41");

    // A coin flies from the level into the purse with the shipped coin template.
    bool landed = false;
    gui->StartCoinMove({0, 2, 0}, [&] { landed = true; });
    EXPECT_NE(overlay.Find("Coin(Clone)"), nullptr);
    h.Step(60);
    EXPECT_TRUE(landed);
    EXPECT_EQ(overlay.Find("Coin(Clone)"), nullptr);

    gui->WinScreen();
    EXPECT_TRUE(win->gameObject().activeSelf());
    auto* button = win->Find("Panel/NextLevelButton");
    ASSERT_NE(button, nullptr);
    button->gameObject().GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(win->gameObject().activeSelf());
    EXPECT_TRUE(loading->gameObject().activeSelf());
    ASSERT_TRUE(StepUntilActive(h, "Level02"));
    EXPECT_FALSE(loading->gameObject().activeSelf());
    EXPECT_EQ(BaseManager<LevelManager>::Instance()->CurrentLevelIndex, 1);
    ASSERT_EQ(sdk.SentEvents().size(), 4u);
    EXPECT_EQ(sdk.SentEvents()[2], (engine::AnalyticsEvent{0, "level_completed", 1}));
    // The level's own sound and particle managers give way to the ones that came with MainMenu.
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    engine::Assets::Unmount();
    engine::StoredSettings::Close();
}

} // namespace
