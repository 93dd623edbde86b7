#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/jobs/ResultLanding.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneSerializer.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/// Every scene the game ships loads with the components the game registers, and has a main camera.
/// Each scene gets an engine of its own, as at a launch: the managers a scene brings survive scene
/// loads, and would meet their own copies in the next scene of the list.
TEST(ShippedScenes, EverySceneLoadsWithAMainCamera) {
    demolition::RegisterComponents();
    engine::Assets::Mount((std::filesystem::current_path() / "assets").string());
    // Each scene is looked at on its own: a scene that loads the next one asynchronously (Boot,
    // MainMenu) gets it on a fixed frame past the three looked at, not on whichever frame the worker
    // happens to finish (a fast read brought in Level01, whose generated models the source folder
    // lacks, within the three frames now and then).
    constexpr int kFramesLookedAt = 3;
    engine::jobs::SetFixedLanding(kFramesLookedAt + 1);
    int scenes = 0;
    for (const auto& name : engine::Assets::List("scenes")) {
        if (!name.ends_with(".json")) continue;
        std::string scene = name.substr(0, name.size() - 5);
        // The levels stand models the build generates; LevelScenesTest loads them from the packed assets.
        if (scene.size() == 7 && scene.starts_with("Level")) continue;
        SCOPED_TRACE(scene);
        testing_support::EngineHarness h;
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        engine::SceneSerializer::SetStrictChecks(true); // as `--strict` loads them
        const bool loaded = engine::SceneManager::LoadSceneNow(scene);
        engine::SceneSerializer::SetStrictChecks(false);
        ASSERT_TRUE(loaded);
        h.Step(kFramesLookedAt);
        EXPECT_NE(engine::Camera::main(), nullptr);
        EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0) << h.log.Lines().back().message;
        ++scenes;
    }
    EXPECT_GE(scenes, 2);
    engine::jobs::SetFixedLanding(-1);
    engine::Assets::Unmount();
}

} // namespace
