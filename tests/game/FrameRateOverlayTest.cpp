// The frame-rate overlay's value and text.
#include "engine/core/Time.h"
#include "game/ui/MobileUtilsScript.h"
#include "engine/ui/GUI.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Frames of fixed length are fed to the overlay, and its text is checked against the rate they
// stand for. The value is a mean taken over intervals of half a second of scaled time, so the text
// changes only when an interval ends. The last test listens to the labels drawn and checks place
// and style.
TEST(FrameRateOverlay, ShowsZeroUntilTheFirstIntervalThenTheMeanRate) {
    testing_support::EngineHarness h(1.0f / 60.0f);
    auto& overlay = h.Create("Overlay").AddComponent<MobileUtilsScript>();
    h.Step();
    EXPECT_EQ(overlay.Label(), "0.00FPS");
    // 29 frames so far, about 0.48 s.
    h.Step(28);
    EXPECT_EQ(overlay.Label(), "0.00FPS") << "the first interval has not ended";
    // 31 frames are about 0.52 s; going one past the thirtieth avoids depending on how the sum
    // rounds at exactly 0.5 s.
    h.Step(2);
    EXPECT_EQ(overlay.Label(), "60.00FPS");
}

TEST(FrameRateOverlay, CountsScaledTimeAndSkipsPausedFrames) {
    testing_support::EngineHarness h(1.0f / 60.0f);
    auto& overlay = h.Create("Overlay").AddComponent<MobileUtilsScript>();
    engine::Time::timeScale = 0.0f;
    h.Step(40); // a paused frame has no rate: the value must not become NaN
    engine::Time::timeScale = 0.5f;
    h.Step(61); // s / dt = 0.5 / (0.5 / 60) = 60 per frame; 0.5 s of scaled time is 60 frames
    EXPECT_EQ(overlay.Label(), "60.00FPS");
    // The scale is global and would otherwise slow the tests that follow.
    engine::Time::timeScale = 1.0f;
}

TEST(FrameRateOverlay, DrawsItsTextAtTheTopLeftInBoldWhiteOf55Pixels) {
    testing_support::EngineHarness h(1.0f / 60.0f);
    auto& overlay = h.Create("Overlay").AddComponent<MobileUtilsScript>();
    h.Step(31);
    struct Drawn {
        engine::Rect rect;
        std::string text;
        engine::GUIStyle style;
    };
    std::vector<Drawn> drawn;
    auto previous = engine::GUI::ObserveLabels(
        [&](const engine::Rect& rect, std::string_view text, const engine::GUIStyle& style) {
            // The text arrives as a view, so it is copied to remain valid after the call.
            drawn.push_back({rect, std::string(text), style});
        });
    overlay.OnGUI();
    // Puts the former observer back before the local list goes out of scope.
    engine::GUI::ObserveLabels(std::move(previous));

    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "60.00FPS");
    EXPECT_EQ(drawn[0].rect.x, 111.0f);
    EXPECT_EQ(drawn[0].rect.y, 55.0f);
    EXPECT_EQ(drawn[0].rect.width, 100.0f);
    EXPECT_EQ(drawn[0].rect.height, 25.0f);
    EXPECT_EQ(drawn[0].style.fontStyle, engine::FontStyle::Bold);
    EXPECT_EQ(drawn[0].style.fontSize, 55);
    EXPECT_EQ(drawn[0].style.normal.textColor, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

} // namespace
