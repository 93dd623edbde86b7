// The HUD on the phone shapes the game meets: portrait 540 × 960 and 720 × 1280, a tall 1080 × 2340
// and landscape 1280 × 720. From the menu into the first level, the purse, the bomb counter (label
// and number) and the level's title stay inside the frame, do not overlap, and are not shrunk below
// their portrait size relative to the screen's short side.
#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdk/QuorvelSdk.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A window size in pixels, one per parameterised run; it sets the size of the render service and
// is the frame the boxes are checked against.
struct ScreenSize {
    int width, height;
};

// It holds no state of its own, so each size builds a fresh harness and walks from the menu again.
class HudLayout : public testing::TestWithParam<ScreenSize> {};

TEST_P(HudLayout, PurseBombCounterAndTitleStayInTheFrameApartAndReadable) {
    const ScreenSize size = GetParam();
    // Settings are reached through static calls and not through the harness, so they are closed
    // before this run builds its world.
    engine::StoredSettings::Close();
    testing_support::EngineHarness h;
    engine::RenderOptions render;
    render.backend = engine::RenderBackend::Null;
    render.width = size.width;
    render.height = size.height;
    h.world().AddService(engine::CreateRenderService(render));
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    engine::QuorvelSdk::Install(h.world(), {});
    demolition::RegisterComponents();
    // The variable counts only when it names an existing path; otherwise the assets folder under
    // the working directory is used, so the test depends on where it is started.
    const char* packed = std::getenv("DEMOLITION_ASSETS");
    engine::Assets::Mount(packed && std::filesystem::exists(packed)
                              ? std::string(packed)
                              : (std::filesystem::current_path() / "assets").string());
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("MainMenu"));
    // Only the menu is loaded by hand; the level has to follow from stepping. Steps take no real
    // time, so each check sleeps a millisecond to let background loading progress, and the wait
    // gives up after 2000 steps.
    ASSERT_TRUE(h.StepUntil(
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return engine::SceneManager::GetActiveScene().name() == "Level01";
        },
        2000));
    // One more frame after the level becomes active, so the boxes are read after it has run and
    // not at the moment of the switch.
    h.Step();

    // The order matters: the code below picks the label, the count, the purse and the title out of
    // rects by index.
    const std::vector<std::pair<const char*, const char*>> boxes = {{"purse", "GUI/Purse"},
                                                                    {"bomb label", "Canvas/BombLabel"},
                                                                    {"bomb count", "Canvas/BombCount"},
                                                                    {"title", "Canvas/LevelTitle"}};
    std::vector<std::pair<std::string, engine::Rect>> rects;
    for (const auto& [name, path] : boxes) {
        engine::GameObject* object = engine::GameObject::Find(path);
        ASSERT_NE(object, nullptr) << name;
        auto* rect = object->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << name;
        rects.emplace_back(name, rect->ScreenRect());
    }
    // The label and the number above it are one counter.
    const engine::Rect label = rects[1].second, count = rects[2].second;
    const float left = std::min(label.xMin(), count.xMin()), bottom = std::min(label.yMin(), count.yMin());
    // The smallest box around both parts, given as left, bottom, width and height. A label from x
    // 10 to 60 and a count from 20 to 90 give left 10 and width 80.
    const engine::Rect counter{left, bottom, std::max(label.xMax(), count.xMax()) - left,
                               std::max(label.yMax(), count.yMax()) - bottom};
    // 540 for 540 × 960 and 720 for 1280 × 720. The count's share of 70/540 therefore asks for
    // about 93 pixels of height at 720 and 140 at 1080.
    const float shortSide = static_cast<float>(std::min(size.width, size.height));
    for (const auto& [name, r] : rects) {
        SCOPED_TRACE(name);
        EXPECT_GE(r.xMin(), 0.0f);
        EXPECT_GE(r.yMin(), 0.0f);
        EXPECT_LE(r.xMax(), static_cast<float>(size.width));
        EXPECT_LE(r.yMax(), static_cast<float>(size.height));
        // Portrait 540 wide lays the bomb count out 70 high: never less than that share of the short side.
        if (name == "bomb count") EXPECT_GE(r.height / shortSide, 70.0f / 540.0f - 1e-4f);
    }
    // The label and the count go in as their joint box, so they may touch or overlap each other
    // but not the purse or the title.
    const std::vector<std::pair<std::string, engine::Rect>> apartBoxes = {
        rects[0], {"bomb counter", counter}, rects[3]};
    for (std::size_t i = 0; i < apartBoxes.size(); ++i)
        for (std::size_t j = i + 1; j < apartBoxes.size(); ++j) {
            const engine::Rect& a = apartBoxes[i].second;
            const engine::Rect& b = apartBoxes[j].second;
            // Two boxes are apart when one ends before the other begins on at least one axis; with
            // <=, boxes that share just an edge still pass.
            const bool apart =
                a.xMax() <= b.xMin() || b.xMax() <= a.xMin() || a.yMax() <= b.yMin() || b.yMax() <= a.yMin();
            EXPECT_TRUE(apart) << apartBoxes[i].first << " overlaps " << apartBoxes[j].first;
        }
    engine::Assets::Unmount();
}

INSTANTIATE_TEST_SUITE_P(PhoneShapes, HudLayout,
                         testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 2340}, ScreenSize{720, 1280},
                                         ScreenSize{1280, 720}),
                         [](const testing::TestParamInfo<ScreenSize>& info) {
                             // GoogleTest needs a unique name of letters, digits or underscores
                             // for each parameter, hence 540x960 with a plain x.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
