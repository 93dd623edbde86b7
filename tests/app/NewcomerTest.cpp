// A newcomer's first touch on each shipped level: a finger held still at the middle of the structure
// on screen, from the first frame the level can be played, plants a bomb within a second of game
// time at 30 and at 60 frames a second, and the view does not move away from under it. On the crate
// stack, holding a crate the camera does not orbit plants there too.
#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputService.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiService.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/bombs/PlantingTally.h"
#include "game/camera/CameraMovement.h"
#include "tests/support/EngineHarness.h"
#include "tools/level-gen/LevelTable.h"

#include <gtest/gtest.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>

namespace {

std::string AssetRoot() {
    if (const char* packed = std::getenv("DEMOLITION_ASSETS"); packed && std::filesystem::exists(packed))
        return packed;
    return (std::filesystem::current_path() / "assets").string();
}

/// A shipped level on the null renderer at the portrait size the game starts with, one frame in.
class LevelBench {
public:
    LevelBench(int number, float frameTime) : h(frameTime) {
        engine::RenderOptions render;
        render.backend = engine::RenderBackend::Null;
        render.width = 540;
        render.height = 960;
        h.world().AddService(engine::CreateRenderService(render));
        h.world().AddService(std::make_unique<engine::InputService>());
        h.world().AddService(std::make_unique<engine::UiService>());
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        demolition::RegisterComponents();
        engine::Assets::Mount(AssetRoot());
        PlantingTally::Reset();
        loaded = engine::SceneManager::LoadSceneNow(levelgen::LevelStem(*levelgen::FindLevel(number)));
        // Playable from the first frame at which the structure is drawn: each piece has its mesh.
        if (loaded) playableAfter = h.StepUntil(StructureDrawn, 120) ? engine::Time::frameCount : -1;
        placement = engine::FindObjectOfType<ObjectPlacement>();
    }
    ~LevelBench() {
        engine::Assets::Unmount();
        PlantingTally::Reset();
    }

    static bool StructureDrawn() {
        const auto pieces = engine::GameObject::FindGameObjectsWithTag("OrbitObj");
        for (const engine::GameObject* piece : pieces)
            if (glm::length(DrawnBounds(*piece).extents) == 0.0f) return false;
        return !pieces.empty();
    }
    static engine::Bounds DrawnBounds(const engine::GameObject& piece) {
        if (auto* renderer = piece.GetComponent<engine::MeshRenderer>()) return renderer->bounds();
        if (auto* renderer = piece.GetComponentInChildren<engine::MeshRenderer>()) return renderer->bounds();
        return {piece.transform().position(), glm::vec3(0.0f)};
    }
    /// Where a world point lands on the screen, in pixels from the bottom left.
    static engine::Vector2 OnScreen(glm::vec3 world) {
        const engine::Vector3 p = engine::Camera::main()->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    /// Holds the finger still at `at` until a bomb goes in or `seconds` of game time have passed;
    /// the game time it took, or nothing.
    std::optional<float> HoldUntilPlanted(engine::Vector2 at, float seconds) {
        const int before = placement->bombCount;
        engine::Input::InjectPointerDown(at);
        const int frames = static_cast<int>(std::floor(seconds / h.dt + 1e-3f));
        for (int frame = 1; frame <= frames; ++frame) {
            h.Step();
            if (placement->bombCount < before) return frame * h.dt;
        }
        return std::nullopt;
    }

    testing_support::EngineHarness h;
    bool loaded = false;
    long playableAfter = -1; ///< frames run until the level could be played
    ObjectPlacement* placement = nullptr;
};

class Newcomer : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Newcomer, AHoldAtTheMiddleOfTheStructurePlantsWithinASecond) {
    const auto [number, framesPerSecond] = GetParam();
    LevelBench bench(number, 1.0f / static_cast<float>(framesPerSecond));
    ASSERT_TRUE(bench.loaded);
    ASSERT_NE(bench.placement, nullptr);
    ASSERT_GT(bench.playableAfter, 0) << "the structure is drawn within two seconds";
    auto pieces = engine::GameObject::FindGameObjectsWithTag("OrbitObj");
    ASSERT_FALSE(pieces.empty());
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const engine::GameObject* piece : pieces) {
        const engine::Bounds b = LevelBench::DrawnBounds(*piece);
        lo = glm::min(lo, b.min()), hi = glm::max(hi, b.max());
    }
    const engine::Transform& eye = engine::Camera::main()->transform();
    const glm::vec3 eyeBefore = eye.position();

    const auto took = bench.HoldUntilPlanted(LevelBench::OnScreen(0.5f * (lo + hi)), 1.0f);
    ASSERT_TRUE(took.has_value()) << "no bomb within 1 s of holding";
    EXPECT_LE(*took, 1.0f);
    EXPECT_LT(glm::distance(eye.position(), eyeBefore), 1e-3f) << "the view moved under the charging finger";
    EXPECT_EQ(PlantingTally::planted, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Newcomer,
                         testing::Combine(testing::Range(1, 13), testing::Values(30, 60)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return levelgen::LevelStem(*levelgen::FindLevel(std::get<0>(info.param))) +
                                    "At" + std::to_string(std::get<1>(info.param)) + "fps";
                         });

TEST(NewcomerOnTheCrateStack, HoldingACrateTheCameraDoesNotOrbitPlantsOnIt) {
    LevelBench bench(1, 1.0f / 60.0f);
    ASSERT_TRUE(bench.loaded);
    ASSERT_GT(bench.playableAfter, 0);
    auto* orbit = engine::FindObjectOfType<CameraMovement>();
    ASSERT_NE(orbit, nullptr);
    // The crate whose middle is nearest the screen's middle among those the camera does not orbit,
    // and whose middle the finger's ray does reach.
    std::optional<engine::Vector2> at;
    engine::GameObject* crate = nullptr;
    for (engine::GameObject* piece : engine::GameObject::FindGameObjectsWithTag("OrbitObj")) {
        if (piece == orbit->target.Get()) continue;
        const engine::Vector2 p = LevelBench::OnScreen(LevelBench::DrawnBounds(*piece).center);
        if (p.x < 0 || p.y < 0 || p.x > 540 || p.y > 960) continue;
        if (!at ||
            glm::distance(p, engine::Vector2(270, 480)) < glm::distance(*at, engine::Vector2(270, 480)))
            at = p, crate = piece;
    }
    ASSERT_TRUE(at.has_value()) << "a second crate on the screen";
    ASSERT_TRUE(bench.HoldUntilPlanted(*at, 1.0f).has_value()) << "no bomb on " << crate->GetName();
    EXPECT_NE(orbit->target.Get(), crate) << "the view stays while the finger is down";
}

} // namespace
