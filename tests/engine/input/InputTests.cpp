// The pointer state and the pointer callbacks to the object under the pointer at the down.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/InputService.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderService.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Input;
using engine::Vector2;
using engine::Vector3;

/// Records the callbacks it receives.
struct Recorder : engine::Component {
    // Filled in step with data: calls[i] names the callback that delivered data[i].
    std::vector<std::string> calls;
    std::vector<engine::PointerEventData> data;
    void OnPointerDown(const engine::PointerEventData& e) override { Note("down", e); }
    void OnPointerDrag(const engine::PointerEventData& e) override { Note("drag", e); }
    void OnPointerUp(const engine::PointerEventData& e) override { Note("up", e); }
    // Stores a copy of the event, so a test can look at it after the callback has returned.
    void Note(const char* what, const engine::PointerEventData& e) {
        calls.push_back(what);
        data.push_back(e);
    }
};

// Fails inside the down callback, to show what happens to the other components on the same object.
struct Thrower : engine::Component {
    void OnPointerDown(const engine::PointerEventData&) override { throw std::runtime_error("boom"); }
};

// Builds a world with a null render backend, physics, input and one camera at z = -10. A test
// injects pointer events, and they show up in the polled state and in the Recorder callbacks after
// the next Step.
class InputPointer : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RenderOptions options;
        options.backend = engine::RenderBackend::Null;
        options.width = 200;
        options.height = 400;
        h.world().AddService(engine::CreateRenderService(options));
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        h.world().AddService(std::make_unique<engine::InputService>());
        auto& cam = h.Create("Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<engine::Camera>();
    }
    /// A unit box collider at `position` with a recorder.
    Recorder& Target(const char* name, Vector3 position) {
        auto& go = h.Create(name);
        go.transform().SetPosition(position);
        go.AddComponent<engine::BoxCollider>();
        return go.AddComponent<Recorder>();
    }
    // Projects a world point through the test camera and drops the depth. Tests aim at objects
    // this way, so no pixel positions depend on the 200 by 400 view or the camera's lens.
    Vector2 ScreenOf(Vector3 world) { return Vector2(camera->WorldToScreenPoint(world)); }

    testing_support::EngineHarness h;
    engine::Camera* camera = nullptr;
};

// Down and up are each true for one step, while held stays true from the press until the step that
// handles the lift. In that step up is true and held is already false.
TEST_F(InputPointer, DownHeldAndUpLastTheirFrames) {
    Input::InjectPointerDown({20, 30});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(20, 30, 0));
    h.Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::InjectPointerUp({25, 30});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    h.Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));

    Input::InjectPointerDown({0, 0}, 1);
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "the secondary button is not the pointer";
}

// Finger 7 lands first and drives button 0 and the mouse position; finger 8 only adds to the touch
// count.
TEST_F(InputPointer, FirstTouchIsThePrimaryPointer) {
    Input::InjectTouchDown(7, {50, 60});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 1);
    Input::InjectTouchDown(8, {150, 160});
    // Finger 7 goes from x = 50 to 55, which gives the delta (5, 0) checked below.
    Input::InjectTouchMove(7, {55, 60});
    h.Step();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::mousePosition(), Vector3(55, 60, 0)) << "the second finger does not move the pointer";
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 0));
    Input::InjectTouchUp(8, {150, 160});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButton(0)) << "lifting the second finger keeps the pointer down";
    Input::InjectTouchUp(7, {55, 60});
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The count is read one step after the last lift, when the ended touch must be gone from the
    // list.
    h.Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

// The target is chosen once, at the down, and keeps the press until the up, even when the pointer
// has moved onto another object.
TEST_F(InputPointer, DownDragAndUpGoToTheObjectHitAtTheDown) {
    Recorder& a = Target("A", {-2, 0, 0});
    Recorder& b = Target("B", {2, 0, 0});
    Vector2 onA = ScreenOf({-2, 0, 0}), onB = ScreenOf({2, 0, 0});
    Input::InjectPointerDown(onA);
    h.Step();
    ASSERT_EQ(a.calls, std::vector<std::string>{"down"});
    EXPECT_EQ(a.data[0].pressPosition, onA);
    // The unit box at z = 0 reaches from -0.5 to 0.5 and the camera looks from z = -10, so the ray
    // meets -0.5 first.
    EXPECT_NEAR(a.data[0].pressWorldPosition.z, -0.5f, 1e-3f) << "the box's near face";
    h.Step(2);
    EXPECT_EQ(a.calls.size(), 1u) << "no drag while the pointer stands still";
    Input::InjectPointerMove(onB);
    h.Step();
    // A second move of 3 pixels makes a second drag. The up below comes at the same place, so it
    // adds no drag of its own.
    Input::InjectPointerMove(onB + Vector2(3, 0));
    h.Step();
    Input::InjectPointerUp(onB + Vector2(3, 0));
    h.Step();
    EXPECT_EQ(a.calls, (std::vector<std::string>{"down", "drag", "drag", "up"}));
    // Index 0 is the down, 1 the drag from A to B, and 2 the drag by (3, 0).
    EXPECT_EQ(a.data[2].delta, Vector2(3, 0));
    EXPECT_TRUE(b.calls.empty()) << "the drag and up stay with the object that got the down";
}

TEST_F(InputPointer, HeldOverNothingReportsHeldButNoObjectEvent) {
    Recorder& a = Target("A", {-2, 0, 0});
    Input::InjectPointerDown({5, 5});
    h.Step();
    // The pointer now passes over A while held. The press at (5, 5) hit nothing, so A must get
    // neither a drag nor an up.
    Input::InjectPointerMove(ScreenOf({-2, 0, 0}));
    h.Step();
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::InjectPointerUp(ScreenOf({-2, 0, 0}));
    h.Step();
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(InputPointer, IgnoreRaycastLayerAndInactiveObjectsAreSkipped) {
    Recorder& a = Target("A", {0, 0, 0});
    a.gameObject().layer = 2;
    Input::InjectPointerDown(ScreenOf({0, 0, 0}));
    h.Step();
    // The pointer has to be lifted here, or the later injection would not be a fresh press.
    Input::InjectPointerUp(ScreenOf({0, 0, 0}));
    h.Step();
    EXPECT_TRUE(a.calls.empty());
    // The layer is put back so that only the disabled recorder can explain the missing callback.
    // The object itself stays active and its collider can still be hit.
    a.gameObject().layer = 0;
    a.SetEnabled(false);
    Input::InjectPointerDown(ScreenOf({0, 0, 0}));
    h.Step();
    EXPECT_TRUE(a.calls.empty()) << "a disabled component gets no callback";
}

TEST_F(InputPointer, ACallbackThatThrowsIsLoggedAndOthersStillRun) {
    Recorder& a = Target("A", {0, 0, 0});
    // The thrower sits between two recorders on one object, so the test covers a component that
    // comes before the exception and one that comes after it.
    a.gameObject().AddComponent<Thrower>();
    auto& after = a.gameObject().AddComponent<Recorder>();
    Input::InjectPointerDown(ScreenOf({0, 0, 0}));
    h.Step();
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(after.calls.size(), 1u);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "boom"));
}

TEST_F(InputPointer, DestroyedTargetGetsNoFurtherEvents) {
    Recorder& a = Target("A", {0, 0, 0});
    Input::InjectPointerDown(ScreenOf({0, 0, 0}));
    h.Step();
    // From here on the reference a must not be used, since its component goes away with the
    // object.
    engine::Destroy(a.gameObject());
    h.Step();
    Input::InjectPointerMove({1, 1});
    h.Step();
    Input::InjectPointerUp({1, 1});
    h.Step(); // must not touch the destroyed object
    // The button state follows the injected up even though the press no longer has a target.
    EXPECT_FALSE(Input::GetMouseButton(0));
}

} // namespace
