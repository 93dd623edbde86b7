// Canvas layout (works without a GPU), buttons, and what the UI draws on the offscreen backend.
#include "engine/input/Input.h"
#include "engine/render/OverlayBatch.h"
#include "engine/ui/Font.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GUI.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderFixture.h"

#include <algorithm>

namespace {

using engine::Rect;
using engine::Vector2;
using render_testing::OffscreenTest;

class UiLayout : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RenderOptions options;
        options.backend = engine::RenderBackend::Null;
        // The target is exactly twice the canvas reference in both directions, so the scale is 2
        // whichever side it is derived from.
        options.width = 1080;
        options.height = 1920;
        h.world().AddService(engine::CreateRenderService(options));
        h.world().AddService(std::make_unique<engine::InputService>());
        h.world().AddService(std::make_unique<engine::UiService>());
        canvas = &h.Create("Canvas");
        canvas->AddComponent<engine::Canvas>(); // 540 × 960 reference: two pixels per unit here
    }
    // Without a parent the element goes directly under the canvas. Parents are passed as game
    // objects because nesting is done on their transforms.
    engine::RectTransform& Element(const char* name, engine::GameObject* parent = nullptr) {
        auto& go = h.Create(name);
        go.transform().SetParent(&(parent ? parent : canvas)->transform());
        return go.AddComponent<engine::RectTransform>();
    }
    testing_support::EngineHarness h;
    // Not owned: the object belongs to the harness, and the pointer is valid once SetUp has run.
    engine::GameObject* canvas = nullptr;
};

TEST_F(UiLayout, AnchorsPivotAndSizePlaceTheRectangle) {
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect expected; // pixels at scale 2
    };
    // Pixels count from the bottom left. In the second row a 100 × 50 box hangs from the top left
    // corner, moved by (10, -20): x is 20 and y is 1920 - 40 - 100 = 1780. In the fourth the
    // anchors span the canvas and the size is added to that span: 540 - 20 = 520 units, or 1040
    // pixels, and 960 - 40 = 920 units, or 1840, centred by the pivot.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {440, 910, 200, 100}},
        {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {20, 1920 - 40 - 100, 200, 100}},
        {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {30, 30}, {1080 - 10 - 60, 10, 60, 60}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {20, 40, 1040, 1840}},
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80}, {0, 0, 1080, 160}},
    };
    for (const Case& c : cases) {
        auto& rt = Element("E");
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.size;
        Rect r = rt.ScreenRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
    }
}

TEST_F(UiLayout, ChildrenLayOutInTheirParentAndPositionIsTheScreenPivot) {
    auto& panel = Element("Panel");
    panel.anchorMin = panel.anchorMax = {0, 0};
    panel.pivot = {0, 0};
    panel.anchoredPosition = {50, 100};
    panel.sizeDelta = {200, 100};
    auto& knob = Element("Knob", &panel.gameObject());
    knob.anchorMin = knob.anchorMax = {1, 1};
    knob.sizeDelta = {10, 10};
    // The panel starts at pixel (100, 200) and measures 400 × 200, so its top right corner, where
    // the knob is anchored, is (500, 400).
    EXPECT_EQ(knob.position(), engine::Vector3(100 + 400, 200 + 200, 0));
    knob.SetPosition({300, 300, 0});
    EXPECT_NEAR(knob.position().x, 300, 1e-3f);
    EXPECT_NEAR(knob.position().y, 300, 1e-3f);
    // Moving from x 500 to 300 is -200 pixels, which at scale 2 is stored as -100 units from the
    // anchor.
    EXPECT_NEAR(knob.anchoredPosition.x, -100, 1e-3f) << "in canvas units";
    // The plain transform is compared after a frame has run, while the rectangle's own position
    // answered at once above.
    h.Step();
    EXPECT_NEAR(knob.transform().position().x, 300, 1e-3f) << "the transform holds the screen point";
}

// The height of what `draw` lays out, in pixels.
template <class DrawFn> float DrawnHeight(DrawFn draw) {
    engine::OverlayBatch batch;
    draw(batch);
    // The start values are inverted extremes, so the first vertex replaces both. A batch without
    // vertices is handled separately below, or the result would be a huge negative height.
    float low = 1e9f, high = -1e9f;
    for (const auto& v : batch.Vertices()) {
        low = std::min(low, v.position.y);
        high = std::max(high, v.position.y);
    }
    return batch.Vertices().empty() ? 0.0f : high - low;
}

TEST_F(UiLayout, ALabelInTheWorldDrawsAtEverySizeFromAFewAtlases) {
    if (!render_testing::MountTestAssets()) GTEST_SKIP() << "DEMOLITION_ASSETS is not set: no font";
    // Starts from an empty cache so the atlas count below reflects this test's drawing alone.
    engine::Font::ClearCache();
    auto& camObject = h.Create("Camera");
    camObject.tag = "MainCamera";
    camObject.AddComponent<engine::Camera>(); // at the origin, looking along +z
    auto& marker = h.Create("Bomb counter");
    auto& canvas = marker.AddComponent<engine::Canvas>();
    canvas.renderMode = engine::CanvasRenderMode::WorldSpace;
    canvas.referenceResolution = {100, 60};
    canvas.worldUnitsPerCanvasUnit = 0.04f;
    auto& label = h.Create("Label");
    label.transform().SetParent(&marker.transform());
    auto& text = label.AddComponent<engine::Text>();
    text.text = "3";
    text.fontSize = 40;

    // The camera backs away from 2 to 60 units: the label passes through some 200 pixel sizes.
    engine::Font* font = engine::Font::Get(false);
    ASSERT_NE(font, nullptr);
    float previous = 1e9f;
    for (float z = 2.0f; z <= 60.0f; z += 0.05f) {
        marker.transform().SetPosition({0, 0, z});
        const float height = DrawnHeight([&](engine::OverlayBatch& b) { text.Draw(b, {0, 0, 100, 100}); });
        // The pixel of slack tolerates small jumps from rounding or a change of atlas. `previous`
        // starts huge, so the first distance passes.
        EXPECT_LE(height, previous + 1.0f) << "a label further away is no taller (z " << z << ")";
        previous = height;
    }
    // One atlas for each of the roughly 200 pixel sizes would far exceed this bound.
    EXPECT_LE(font->AtlasCount(), 25) << "atlases only at the ladder's sizes";

    // Scaled from the ladder, a label is as tall as one drawn from its own atlas, within a pixel.
    for (int size : {9, 13, 27, 50, 77, 140}) {
        const float exact = DrawnHeight([&](engine::OverlayBatch& b) {
            font->Draw(b, "3", {0, 0, 100, 100}, size, {1, 1, 1, 1}, engine::TextAnchor::UpperLeft);
        });
        const float scaled = DrawnHeight([&](engine::OverlayBatch& b) {
            font->DrawScaled(b, "3", {0, 0, 100, 100}, static_cast<float>(size), {1, 1, 1, 1},
                             engine::TextAnchor::UpperLeft);
        });
        EXPECT_NEAR(scaled, exact, 1.5f) << size;
    }
    // Leaves none of the atlases built here in the shared cache for later tests.
    engine::Font::ClearCache();
}

TEST_F(UiLayout, WorldSpaceCanvasStandsAtItsObjectAndShrinksWithDistance) {
    auto& camObject = h.Create("Camera");
    camObject.tag = "MainCamera";
    auto& cam = camObject.AddComponent<engine::Camera>(); // at the origin, looking along +z, 60 degrees
    auto& marker = h.Create("Marker");
    auto& world = marker.AddComponent<engine::Canvas>();
    world.renderMode = engine::CanvasRenderMode::WorldSpace;
    world.referenceResolution = {100, 100};
    world.worldUnitsPerCanvasUnit = 0.02f; // 2 × 2 scene units
    auto& child = h.Create("Fill");
    child.transform().SetParent(&marker.transform());
    auto& rt = child.AddComponent<engine::RectTransform>();
    // Stretched over the full canvas with no size of its own, the child has the canvas's
    // rectangle, so measuring it measures the canvas.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};

    // At z 10 the scale is 1920 / 11.547 ≈ 166.28 pixels per unit, so 2 units cover 332.55 pixels.
    // Twice the depth gives half the width.
    struct Case {
        engine::Vector3 position;
        float expectedWidth; // 2 units at that depth: 1920 / (2 · z · tan 30°) pixels per unit
    } cases[] = {{{0, 0, 10}, 332.55f}, {{0, 0, 20}, 166.28f}};
    for (const Case& c : cases) {
        marker.transform().SetPosition(c.position);
        const Rect r = rt.ScreenRect();
        EXPECT_NEAR(r.width, c.expectedWidth, 0.05f);
        EXPECT_NEAR(r.x + r.width * 0.5f, 540.0f, 1e-2f) << "centred on the object's screen point";
        EXPECT_NEAR(r.y + r.height * 0.5f, 960.0f, 1e-2f);
    }
    marker.transform().SetPosition({0, 0, -5});
    EXPECT_EQ(rt.ScreenRect().width, 0.0f) << "behind the camera it covers nothing";
    (void)cam;
}

TEST_F(UiLayout, ButtonClicksOnPressAndReleaseInsideWhileInteractable) {
    auto& rt = Element("Next");
    rt.sizeDelta = {100, 50}; // pixels 440..640 × 910..1010
    auto& button = rt.gameObject().AddComponent<engine::Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    // Press and release each get a frame of their own, so the button sees them as separate events
    // in order. Both points are screen pixels.
    auto tap = [&](Vector2 down, Vector2 up) {
        engine::Input::InjectPointerDown(down);
        h.Step();
        engine::Input::InjectPointerUp(up);
        h.Step();
    };
    // The pointer moves by 5 pixels between press and release but stays inside, which still counts
    // as a click.
    tap({540, 960}, {545, 965});
    EXPECT_EQ(clicks, 1);
    tap({540, 960}, {10, 10});
    EXPECT_EQ(clicks, 1) << "released outside";
    tap({10, 10}, {540, 960});
    EXPECT_EQ(clicks, 1) << "pressed outside";
    button.interactable = false;
    tap({540, 960}, {540, 960});
    EXPECT_EQ(clicks, 1);
    // Made interactable again before hiding, so the missing click below can only come from the
    // inactive object.
    button.interactable = true;
    rt.gameObject().SetActive(false);
    tap({540, 960}, {540, 960});
    EXPECT_EQ(clicks, 1) << "hidden";
}

TEST(UiSlider, NormalisedValueIsClampedToTheRange) {
    testing_support::EngineHarness h;
    auto& s = h.Create("S").AddComponent<engine::Slider>();
    s.minValue = 0;
    s.maxValue = 100;
    const std::pair<float, float> cases[] = {{-5, 0}, {0, 0}, {42.5f, 0.425f}, {100, 1}, {250, 1}};
    for (auto [value, expected] : cases) {
        // Writing the field directly bypasses clamping, so it is normalizedValue itself that
        // limits the result. With -5 the field keeps -5 and the result is 0. SetValue below clamps
        // what is stored.
        s.value = value;
        EXPECT_FLOAT_EQ(s.normalizedValue(), expected) << value;
    }
    s.SetValue(250);
    EXPECT_EQ(s.value, 100);
    // Minimum and maximum are now both 0, so the plain formula would divide by zero.
    s.maxValue = 0;
    EXPECT_EQ(s.normalizedValue(), 0.0f) << "empty range";
}

class UiPixels : public OffscreenTest {
protected:
    engine::GameObject& CanvasObject() {
        auto& c = h.Create("Canvas");
        c.AddComponent<engine::Canvas>().referenceResolution = {0, 0}; // plain pixels
        return c;
    }
    // Anchored to the parent's bottom left, with the pivot left at its central default, so the
    // anchored position is the element's centre in pixels.
    engine::RectTransform& Element(engine::GameObject& parent, Vector2 center, Vector2 size) {
        auto& go = h.Create("E");
        go.transform().SetParent(&parent.transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.anchoredPosition = center;
        rt.sizeDelta = size;
        return rt;
    }
    // The upper bounds are excluded, so neighbouring regions do not share pixels. Each comparison
    // adds 0 or 1. Whatever differs from the sky counts, so a test must keep other visible objects
    // out of the scene.
    int CountNonSky(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += !IsSky(Pixel(x, y));
        return n;
    }
};

TEST_F(UiPixels, HiddenImageDrawsNothing) {
    REQUIRE_GPU();
    AddCamera({0, 0, -5});
    auto& canvas = CanvasObject();
    auto& image = Element(canvas, {64, 64}, {40, 40}).gameObject().AddComponent<engine::Image>();
    image.color = {1, 0, 0, 1};
    Frame();
    EXPECT_EQ(Pixel(64, 64), (render_testing::Rgba{255, 0, 0, 255}));
    image.gameObject().SetActive(false);
    Frame();
    EXPECT_EQ(CountNonSky(0, 0, W, H), 0);
    // The object is active again before the component is disabled, so the second empty frame is
    // due to the component's own switch.
    image.gameObject().SetActive(true);
    image.SetEnabled(false);
    Frame();
    EXPECT_EQ(CountNonSky(0, 0, W, H), 0);
}

TEST_F(UiPixels, RadialFillOfAQuarterCoversOneQuadrant) {
    REQUIRE_GPU();
    AddCamera({0, 0, -5});
    auto& image = Element(CanvasObject(), {64, 64}, {100, 100}).gameObject().AddComponent<engine::Image>();
    image.fillMethod = engine::FillMethod::Radial360;
    image.fillOrigin = 2; // top, clockwise: the top-right quarter
    image.fillAmount = 0.25f;
    Frame();
    // The order is top right, top left, bottom left, bottom right. Each region starts two pixels
    // off the centre lines at 64, which keeps the boundary pixels of the fill out of the exact
    // counts: 66 to 114 is 48 a side.
    int quadrant[4] = {CountNonSky(66, 66, 114, 114), CountNonSky(14, 66, 62, 114),
                       CountNonSky(14, 14, 62, 62), CountNonSky(66, 14, 114, 62)};
    EXPECT_EQ(quadrant[0], 48 * 48) << "top right filled";
    EXPECT_EQ(quadrant[1] + quadrant[2] + quadrant[3], 0);
    int all = CountNonSky(0, 0, W, H);
    EXPECT_NEAR(all, 2500, 150) << "a quarter of the 100 × 100 square";

    // Past two corners: top right, bottom right and a triangle of the bottom left reaching 36° from the
    // bottom middle, 50 · 50 · tan 36° / 2 ≈ 908 pixels.
    image.fillAmount = 0.6f;
    Frame();
    // 0.6 of a turn is 216°, which is two full quadrants of 2500 pixels and 36° more: 5000 + 908 =
    // 5908. The tolerance covers pixels along the slanted edge.
    EXPECT_NEAR(CountNonSky(0, 0, W, H), 5908, 150);
    image.fillMethod = engine::FillMethod::Horizontal;
    image.fillOrigin = 0;
    image.fillAmount = 0.3f;
    Frame();
    // The square runs from x 14 to 114, so 30 percent from the left ends at 44. The empty region
    // starts at 45, leaving the column at the edge unchecked.
    EXPECT_EQ(CountNonSky(14, 14, 44, 114), 30 * 100);
    EXPECT_EQ(CountNonSky(45, 0, W, H), 0);
}

TEST_F(UiPixels, TextAndLabelsDrawInsideTheirRectangles) {
    REQUIRE_GPU();
    if (!assetsMounted) GTEST_SKIP() << "DEMOLITION_ASSETS is not set: no font";
    AddCamera({0, 0, -5});
    auto& text = Element(CanvasObject(), {64, 100}, {120, 30}).gameObject().AddComponent<engine::Text>();
    text.text = "Bombs 3";
    text.fontSize = 20;
    text.alignment = engine::TextAnchor::MiddleCenter;
    Frame();
    // The 120 × 30 box around (64, 100) spans x 4 to 124 and y 85 to 115.
    int inside = CountNonSky(4, 85, 124, 115);
    EXPECT_GT(inside, 60);
    EXPECT_EQ(CountNonSky(0, 0, W, H), inside) << "nothing outside the rectangle";

    // The immediate-mode label: top-left origin.
    text.gameObject().SetActive(false);
    struct Gui : engine::Component {
        void OnGUI() override {
            engine::GUIStyle style;
            style.fontStyle = engine::FontStyle::Bold;
            style.normal.textColor = {1, 1, 1, 1};
            style.fontSize = 16;
            engine::GUI::Label({10, 5, 100, 25}, "60.00FPS", style);
        }
    };
    h.Create("Overlay").AddComponent<Gui>();
    Frame();
    // The label's y of 5 to 30 counts down from the top while Pixel counts up from the bottom, so
    // the rows are H - 30 to H - 5.
    int label = CountNonSky(10, H - 30, 110, H - 5);
    EXPECT_GT(label, 40);
    EXPECT_EQ(CountNonSky(0, 0, W, H), label);
}

} // namespace
