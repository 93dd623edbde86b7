/*
 * Drives the GUI parts frame by frame at 0.1 s a frame: the loading screen, the flying coin, the
 * paint bar, the joystick and the win screen's button. References a scene file would normally fill
 * are set through the components' field tables by SetField(), and LoadingBench uses it to assemble
 * a complete loading screen. The loading tests also run a real asynchronous level load, so the
 * screen's state depends on whether that load is pending. Expected positions and fill levels
 * follow from speed or time multiplied by the frame length.
 */
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "managers/GUI/Components/JoystickDisplay.h"
#include "managers/GUI/Components/PaintBar.h"
#include "managers/GUI/GuiManager.h"
#include "managers/GUI/Views/LoadingScreen.h"
#include "managers/Game/GameManager.h"
#include "managers/Level/LevelManager.h"
#include "tests/managers/ManagersFixture.h"

#include <gtest/gtest.h>

namespace managers_test {
namespace {

using namespace Brindle::Managers;
using GUI::Components::JoystickDisplay;
using GUI::Components::PaintBar;
using GUI::Views::LoadingScreen;

/// Points a private editor-set reference at an object, the way a scene file does: by field name,
/// through the component's field table.
class ReferenceSetter final : public engine::FieldVisitor {
public:
    ReferenceSetter(std::string_view field, engine::GameObject* target) : field(field), target(target) {}
    // Reading means the visitor supplies values to the component instead of collecting them, which
    // is what lets VisitObjectRef() assign the target.
    bool IsReading() const override { return true; }

protected:
    // The empty overrides leave the other kinds of field as they are, so a pass changes nothing
    // but the named reference.
    void Visit(std::string_view, bool&) override {}
    void Visit(std::string_view, int&) override {}
    void Visit(std::string_view, float&) override {}
    void Visit(std::string_view, double&) override {}
    void Visit(std::string_view, std::string&) override {}
    void Visit(std::string_view, glm::vec2&) override {}
    void Visit(std::string_view, glm::vec3&) override {}
    void Visit(std::string_view, glm::vec4&) override {}
    void Visit(std::string_view, glm::quat&) override {}
    void Visit(std::string_view, glm::ivec3&) override {}
    void VisitEnum(std::string_view, std::int64_t&, std::span<const engine::EnumName>) override {}
    void VisitRecord(std::string_view, engine::RecordAccess&) override {}
    void VisitList(std::string_view, engine::ListAccess&) override {}
    void VisitObjectRef(std::string_view name, engine::ObjectRefAccess& ref) override {
        // The name must match the one the component reports in Reflect(); with no match the pass
        // ends without assigning anything and without a test failure.
        if (name == field) {
            EXPECT_TRUE(ref.Assign(target)) << name;
        }
    }
    void VisitPrefab(std::string_view, engine::PrefabRef&) override {}
    void VisitAsset(std::string_view, engine::AssetAccess&) override {}
    void VisitMethodCall(std::string_view, engine::MethodCall&) override {}

private:
    std::string_view field;
    engine::GameObject* target;
};

// One pass over the component's fields with a short-lived setter. The setter keeps just a view of
// the name, which is enough because it does not outlive this call.
template <class C> void SetField(C& component, std::string_view name, engine::GameObject* target) {
    ReferenceSetter setter(name, target);
    component.Reflect(setter);
}

/// A loading screen with its bar (0..100) and text.
struct LoadingBench {
    // Builds the objects first and links them last, since the two references need an existing bar
    // and text. Both hang under the screen's object, so keeping that object through a scene load
    // keeps them too. The object starts out active.
    explicit LoadingBench(testing_support::EngineHarness& engine) : object(engine.Create("LoadingScreen")) {
        screen = &object.AddComponent<LoadingScreen>();
        bar = &engine.Create("Bar").AddComponent<engine::Slider>();
        bar->maxValue = 100;
        bar->transform().SetParent(&object.transform());
        text = &engine.Create("Text").AddComponent<engine::Text>();
        text->transform().SetParent(&object.transform());
        SetField(*screen, "progressBar", &bar->gameObject());
        SetField(*screen, "progressText", &text->gameObject());
    }
    engine::GameObject& object;
    LoadingScreen* screen;
    engine::Slider* bar;
    engine::Text* text;
};

// The bar takes the clamped value unrounded, while the text rounds it to a whole number with ties
// going to the even neighbour: 2.5 reads 2%, 3.5 reads 4% and 42.5 reads 42%. Out of range, -5
// becomes 0 and 250 becomes 100.
TEST_F(ManagersFixture, LoadingProgressIsClampedAndRoundedHalfToEven) {
    LoadingBench bench(h());
    struct Case {
        float progress;
        float bar;
        const char* text;
    };
    for (const Case& c :
         {Case{-5, 0, "Loading... 0%"}, Case{250, 100, "Loading... 100%"}, Case{2.5f, 2.5f, "Loading... 2%"},
          Case{3.5f, 3.5f, "Loading... 4%"}, Case{42.5f, 42.5f, "Loading... 42%"}}) {
        SCOPED_TRACE(c.progress);
        bench.screen->SetProgress(c.progress);
        EXPECT_FLOAT_EQ(bench.bar->value, c.bar);
        EXPECT_EQ(bench.text->text, c.text);
    }
}

TEST_F(ManagersFixture, TheLoadingScreenFollowsALevelLoadAndHidesOnceTheLevelIsActive) {
    auto& levels = h().Create("LevelManager").AddComponent<Level::LevelManager>();
    levels.SetLevelData(Levels());
    LoadingBench bench(h());
    // The load replaces the scene's objects, and the bench is still read after it.
    engine::DontDestroyOnLoad(bench.object);
    h().Step(); // the level manager starts loading the first level
    // Stepped by hand because StepUntilLoaded() would check nothing along the way and would also
    // take the level's first frame, which is examined separately below.
    while (LoadOnItsWay()) {
        EXPECT_TRUE(bench.object.activeSelf());
        // rfind() with position 0 can match at the very start only, so this is a prefix test.
        EXPECT_EQ(bench.text->text.rfind("Loading... ", 0), 0u);
        h().Step();
    }
    EXPECT_EQ(ActiveScene(), "Level0");
    h().Step(); // the level's first frame: the screen is gone before it is drawn
    EXPECT_FALSE(bench.object.activeSelf());
    EXPECT_FLOAT_EQ(bench.bar->value, 90.0f) << "the last progress the load reported before activation";
}

TEST_F(ManagersFixture, ALoadingScreenShownWithoutALoadHidesAtTheNextFrame) {
    LoadingBench bench(h());
    h().Step();
    EXPECT_FALSE(bench.object.activeSelf());
}

TEST_F(ManagersFixture, TheCoinFliesInFiveStepsThenCallsBackAndIsRemoved) {
    auto& gui = h().Create("GuiManager").AddComponent<GUI::GuiManager>();
    gui.speed = 2;
    auto& coin = h().Create("Coin");
    engine::Ref<engine::GameObject> coinRef = coin;
    h().Step(); // a frame of 0.1 s for the first step to read
    const engine::Vector3 start{0, 0, 0}, end{10, 0, 0};
    int called = 0;
    // The first step runs inside this call. Speed 2 times 0.1 s covers 0.2 of the way, so x is
    // already 2 before the loop's first Step().
    gui.StartSequence(gui.MoveCoin(coinRef, start, end, [&] { ++called; }));
    for (float expected : {2.0f, 4.0f, 6.0f, 8.0f, 10.0f}) {
        EXPECT_NEAR(coin.transform().position().x, expected, 1e-4f);
        EXPECT_EQ(called, 0);
        // On the fifth pass the coin is checked at x = 10 first; this Step() then runs the
        // callback and removes the coin, so `coin` must not be used after the loop.
        h().Step();
    }
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(coinRef);
}

TEST_F(ManagersFixture, StartCoinMoveFliesACopyOfTheTemplateUnderTheManagerToTheTarget) {
    folder.Write("prefabs/Coin.json", R"({"name": "Coin"})");
    auto& camObject = h().Create("Main Camera");
    camObject.tag = "MainCamera";
    camObject.AddComponent<engine::Camera>();
    auto& target = h().Create("Purse");
    target.transform().SetPosition({100, 200, 0}); // a UI element's screen point
    auto& gui = h().Create("GuiManager").AddComponent<GUI::GuiManager>();
    gui.speed = 10;
    gui.target = target;
    gui.coinPrefab = engine::PrefabRef("prefabs/Coin.json");
    h().Step();
    bool landed = false;
    gui.StartCoinMove({1, 2, 3}, [&] { landed = true; });
    ASSERT_EQ(gui.transform().Children().size(), 1u);
    engine::GameObject& coin = gui.transform().Children()[0]->gameObject();
    EXPECT_EQ(coin.GetName(), "Coin(Clone)");
    // The flight's first step runs at once: at speed 10 one frame of 0.1 s takes it all the way.
    const engine::Vector3 end = engine::Camera::main()->ScreenToWorldPoint({100, 200, 15});
    // The purse's screen point (100, 200) is turned into a world point at depth 15, and the coin
    // has to be there before its callback has run.
    EXPECT_NEAR(glm::distance(coin.transform().position(), end), 0.0f, 1e-3f);
    EXPECT_FALSE(landed);
    h().Step(); // the callback, then the coin goes (the reference to it is not used past here)
    EXPECT_TRUE(landed);
    EXPECT_TRUE(gui.transform().Children().empty());
}

TEST_F(ManagersFixture, ThePaintBarFillsOverOneSecond) {
    auto& bar = h().Create("PaintBar").AddComponent<PaintBar>();
    auto& slider = h().Create("Slider").AddComponent<engine::Slider>();
    bar.slider = slider;
    h().Step();
    bar.value = 1.0f;
    // The bar moves towards its value by 0.1 per 0.1 s frame, so frame 3 shows 0.3 and frame 10 is
    // full. The extra frame after the loop shows that it stops there.
    for (int frame = 1; frame <= 10; ++frame) {
        h().Step();
        EXPECT_NEAR(slider.value, 0.1f * frame, 1e-4f);
    }
    h().Step();
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    bar.value = 5.0f; // held to a full bar
    h().Step();
    EXPECT_FLOAT_EQ(bar.InternalValue(), 1.0f);
}

TEST_F(ManagersFixture, TheJoystickShowsWhileVisualizedAndHidesTwoFramesAfter) {
    auto& joystick = h().Create("Joystick").AddComponent<JoystickDisplay>();
    auto& base = h().Create("Base").AddComponent<engine::RectTransform>();
    auto& knob = h().Create("Knob").AddComponent<engine::RectTransform>();
    SetField(joystick, "joystickBackground", &base.gameObject());
    SetField(joystick, "joystickHandle", &knob.gameObject());
    // Both start hidden, so the active checks below prove that Visualize() itself shows them.
    base.gameObject().SetActive(false);
    knob.gameObject().SetActive(false);

    joystick.Visualize({200, 300}, {1, 0}, 80);
    EXPECT_TRUE(base.gameObject().activeSelf());
    // The background is as wide as twice the radius, 2 * 80 = 160. The handle sits one radius
    // along the direction: 200 + 1 * 80 = 280 in x, and 300 unchanged in y.
    EXPECT_EQ(base.sizeDelta, engine::Vector2(160, 160));
    EXPECT_EQ(knob.sizeDelta, engine::Vector2(60, 60));
    EXPECT_NEAR(base.position().x, 200, 1e-3f);
    EXPECT_NEAR(knob.position().x, 280, 1e-3f);
    EXPECT_NEAR(knob.position().y, 300, 1e-3f);
    for (int i = 0; i < 3; ++i) { // called every frame: stays shown
        h().Step();
        joystick.Visualize({200, 300}, {0, 1}, 80);
    }
    // The loop ended with a call to Visualize(), so this is the first frame without one and the
    // joystick is still shown; the second such frame hides it.
    h().Step();
    EXPECT_TRUE(knob.gameObject().activeSelf());
    h().Step();
    EXPECT_FALSE(base.gameObject().activeSelf());
    EXPECT_FALSE(knob.gameObject().activeSelf());
}

TEST_F(ManagersFixture, TheNextLevelButtonLoadsOnHidesTheWinScreenAndShowsTheLoadingScreen) {
    // Stored before the first frame, in which the game manager reads the purse and the GUI writes
    // it to the text as "23".
    engine::StoredSettings::SetInt("playerGem", 23);
    h().Create("GameManager").AddComponent<Game::GameManager>();
    auto& levels = h().Create("LevelManager").AddComponent<Level::LevelManager>();
    levels.SetLevelData(Levels());
    auto& gui = h().Create("GuiManager").AddComponent<GUI::GuiManager>();
    LoadingBench loading(h());
    // The loading screen, win screen and purse text hang under the GUI manager's object and stay
    // with it through both level loads.
    loading.object.transform().SetParent(&gui.transform());
    loading.object.SetActive(false);
    auto& win = h().Create("WinScreen");
    win.transform().SetParent(&gui.transform());
    win.SetActive(false);
    auto& purse = h().Create("Purse").AddComponent<engine::Text>();
    purse.gameObject().transform().SetParent(&gui.transform());
    SetField(gui, "loadingScreen", &loading.object);
    gui.gemText = purse;
    gui.winScreenUI = win;
    h().Step();
    EXPECT_EQ(purse.text, "23");
    ASSERT_TRUE(StepUntilLoaded());

    gui.WinScreen();
    EXPECT_TRUE(win.activeSelf());
    gui.OnClickButton();
    EXPECT_FALSE(win.activeSelf());
    EXPECT_TRUE(loading.object.activeSelf());
    // The screen is already up at 0% when the click returns, before another frame has run.
    EXPECT_EQ(loading.text->text, "Loading... 0%");
    ASSERT_TRUE(StepUntilLoaded());
    EXPECT_EQ(ActiveScene(), "Level1");
    // StepUntilLoaded() includes the level's first frame, and that is the frame in which the
    // screen hides.
    EXPECT_FALSE(loading.object.activeSelf());
    EXPECT_EQ(gui.ShowLoadingScreen(true), loading.screen);
}

} // namespace
} // namespace managers_test
