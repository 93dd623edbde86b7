#pragma once
// A bench for the managers: a fresh world with the analytics SDK kept in memory, stored settings in
// memory, and an asset folder holding a few small level scenes ("Level0" ... "Level3") that load
// asynchronously like the game's levels.
#include "engine/assets/Assets.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneSerializer.h"
#include "engine/sdk/QuorvelSdk.h"
#include "engine/storage/StoredSettings.h"
#include "managers/Level/LevelData.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace managers_test {

class ManagersFixture : public ::testing::Test {
protected:
    static constexpr int LevelCount = 4;

    void SetUp() override {
        engine::StoredSettings::Close();
        folder.Write("project.json", R"({"tags": ["Untagged", "MainCamera"], "layers": ["Default"]})");
        for (int i = 0; i < LevelCount; ++i)
            folder.Write("scenes/Level" + std::to_string(i) + ".json",
                         R"({"objects": [{"name": "Level)" + std::to_string(i) + R"(Marker"}]})");
        engine::Assets::Mount(folder.Path().string());
        engine::SceneSerializer::ClearCache();
    }
    void TearDown() override {
        engine::Assets::Unmount();
        engine::SceneSerializer::ClearCache();
        engine::StoredSettings::Close();
    }

    /// The level list over the test scenes, in order.
    static std::vector<Brindle::Managers::Level::LevelData> Levels() {
        std::vector<Brindle::Managers::Level::LevelData> levels;
        for (int i = 0; i < LevelCount; ++i) levels.push_back({i + 1, "Level" + std::to_string(i)});
        return levels;
    }
    /// The level events sent so far, as "started(0)" and the like.
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& e : engine::QuorvelSdk::Get().SentEvents()) {
            std::string kind = e.event.substr(e.event.find('_') + 1);
            out.push_back(kind + "(" + std::to_string(e.level) + ")");
        }
        return out;
    }
    /// True while a scene load is on its way; gives its worker a moment, since frames of the test
    /// take no real time.
    static bool LoadOnItsWay() {
        if (!engine::SceneManager::PendingAsyncLoad().valid()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    /// Steps until no scene load is on its way, then the first frame of the scene it brought.
    bool StepUntilLoaded(int maxFrames = 5000) {
        const bool loaded = h().StepUntil([] { return !LoadOnItsWay(); }, maxFrames);
        h().Step(); // the level's first frame
        return loaded;
    }
    static std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }

    /// The engine of the test; Restart() stands for quitting and launching the game again.
    testing_support::EngineHarness& h() { return *harness; }
    void Restart() {
        harness.reset();
        harness.emplace(0.1f);
    }

    testing_support::TempFolder folder;
    std::optional<testing_support::EngineHarness> harness{std::in_place, 0.1f};
};

} // namespace managers_test
