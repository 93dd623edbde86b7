// Orbiting the camera with swipes, dragging pieces with the finger and snapping them into place.
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/UnitCube.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneSerializer.h"
#include "game/bombs/PlantingTally.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraShake.h"
#include "game/camera/DragAndDrop.h"
#include "game/camera/SnapController.h"
#include "tests/game/GameHarness.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

/// Sets the orbit's scene settings (private: a scene file sets them) as its scene would.
struct CameraMovementTestAccess {
    // The struct stays outside the unnamed namespace: access to the private fields is granted to
    // this global name, and a type of the same name inside the namespace would be a different one.
    static void SetCam(CameraMovement& orbit, engine::Camera& cam) { orbit.cam = &cam; }
    static engine::Camera* Cam(const CameraMovement& orbit) { return orbit.cam.Get(); }
    static float Distance(const CameraMovement& orbit) { return orbit.distanceToTarget; }
    static int MaxRotation(const CameraMovement& orbit) { return orbit.maxRotationInOneSwipe; }
};

namespace {

using engine::Vector2;
using engine::Vector3;

// Starts with a 2-unit tower at the origin and the camera 10 units away on the -z side, looking
// along +z. The orbit has its camera but no target until the first step, so tests step once before
// they touch the screen.
class CameraOrbit : public ::testing::Test {
protected:
    void SetUp() override {
        tower = &h.Structure("Tower", {0, 0, 0}, {2, 2, 2});
        orbit = &h.Create("Orbit").AddComponent<CameraMovement>();
        // Set before the first step, because the orbit picks its target for this camera then.
        CameraMovementTestAccess::SetCam(*orbit, h.camera());
    }
    game_test::GameHarness h;
    engine::GameObject* tower = nullptr;
    CameraMovement* orbit = nullptr;
};

TEST_F(CameraOrbit, LeftToRightSwipeTurnsHalfAroundWorldUp) {
    h.Step();
    ASSERT_EQ(orbit->target.Get(), tower) << "the first structure piece is the target";
    const Vector3 forwardBefore = h.camera().transform().forward();
    h.Press({0, 480});
    // The first frame of a touch only records where it began; the swipe is measured from there on
    // the next frame.
    h.Step();
    EXPECT_EQ(forwardBefore, h.camera().transform().forward()) << "the touch's first frame does not move";
    // A swipe across the whole width is half a turn, so forward goes from +z to -z and the camera
    // from z = -10 to z = 10.
    h.Move({h.Width, 480});
    h.Step();
    const Vector3 forward = h.camera().transform().forward();
    EXPECT_NEAR(forward.z, -1.0f, 1e-4f) << "turned by 180 degrees";
    EXPECT_NEAR(glm::distance(h.camera().transform().position(), Vector3(0, 0, 10)), 0.0f, 1e-3f)
        << "10 units from the target's centre, on the far side";
}

TEST_F(CameraOrbit, BottomToTopSwipeTiltsAboutTheCameraAxis) {
    h.Step();
    h.Press({270, 0});
    h.Step();
    // 480 is half the height, and a full height stands for 180 degrees, so this is a quarter turn.
    h.Move({270, 480});
    h.Step();
    // Half the height: -90 degrees about the camera's x axis, so it looks straight up from below.
    EXPECT_NEAR(h.camera().transform().forward().y, 1.0f, 1e-4f);
}

TEST_F(CameraOrbit, TapOnEmptySpaceKeepsTheTargetTapOnAPieceSwitches) {
    auto& piece = h.Structure("Piece", {6, 0, 0}, {1, 1, 1});
    h.Step();
    ASSERT_EQ(orbit->target.Get(), tower);
    h.Press({20, 940});
    h.Step();
    // The lift needs a frame of its own, otherwise the next press would not count as a new touch.
    h.Release({20, 940});
    h.Step();
    EXPECT_EQ(orbit->target.Get(), tower);
    const Vector3 onScreen = h.camera().WorldToScreenPoint({6, 0, 0});
    h.Press({onScreen.x, onScreen.y});
    h.Step();
    // Without retargetOnLift the target already changes in the frame of the press.
    EXPECT_EQ(orbit->target.Get(), &piece);
}

TEST_F(CameraOrbit, WithRetargetOnLiftAChargingFingerKeepsTheViewAndTheLiftEasesOver) {
    // Moves the choice of a new target from the press to the lift, so that holding a finger to
    // charge a bomb does not swing the view.
    orbit->retargetOnLift = true;
    auto& piece = h.Structure("Piece", {3, 0, 0}, {1, 1, 1});
    h.Step();
    ASSERT_EQ(orbit->target.Get(), tower) << "the piece the camera looks at";
    const Vector3 onScreen = h.camera().WorldToScreenPoint({3, 0, 0});
    // Later distances are measured from this starting position, so they show how far the view has
    // moved.
    const Vector3 eye = h.camera().transform().position();

    // A press that plants a bomb: held still, the view stays; the lift keeps the target.
    h.Press({onScreen.x, onScreen.y});
    h.Step(10);
    // Stands in for a planting during the press, as this scene has no placement component.
    PlantingTally::Record(0.0);
    h.Step(5);
    EXPECT_EQ(orbit->target.Get(), tower);
    EXPECT_NEAR(glm::distance(h.camera().transform().position(), eye), 0.0f, 1e-4f)
        << "the finger's piece stays put";
    h.Release({onScreen.x, onScreen.y});
    h.Step();
    EXPECT_EQ(orbit->target.Get(), tower) << "that press was for the bomb";

    // A press without a bomb: the lift retargets, and the view eases over a third of a second.
    h.Press({onScreen.x, onScreen.y});
    h.Step(3);
    EXPECT_EQ(orbit->target.Get(), tower);
    h.Release({onScreen.x, onScreen.y});
    h.Step();
    // No planting was recorded during this second press, so the lift counts as a tap on the piece.
    EXPECT_EQ(orbit->target.Get(), &piece);
    // The whole way is 3 units, the offset between the two targets; the first frame may cover less
    // than a tenth of it.
    const float firstStep = glm::distance(h.camera().transform().position(), eye);
    EXPECT_LT(firstStep, 0.3f) << "no jump";
    h.StepSeconds(0.1f);
    const float midway = glm::distance(h.camera().transform().position(), eye);
    EXPECT_GT(midway, firstStep);
    // A little over 0.1 s into the third of a second, the camera must be under way but not there
    // yet.
    EXPECT_LT(midway, 2.5f);
    // Brings the time since the lift to about 0.4 s, past the end of the easing.
    h.StepSeconds(0.3f);
    EXPECT_NEAR(glm::distance(h.camera().transform().position(), eye + Vector3(3, 0, 0)), 0.0f, 1e-3f)
        << "looks at the new piece from the same side and distance";
    // The tally is shared beyond this scene, so the recorded planting is cleared for the tests
    // that follow.
    PlantingTally::Reset();
}

TEST(CameraShakeTest, ABlastShakesByDistanceInRadiiAndSettlesBackWhereTheCameraWas) {
    game_test::GameHarness h;
    auto& shake = h.camera().gameObject().AddComponent<CameraShake>();
    const Vector3 rest = h.camera().transform().position();
    h.Step();
    // The same blast seen from twice as far, at twice the radius, shakes as hard.
    CameraShake::Blast(rest + Vector3(0, 0, 30), 3.0f);
    // Blast is called on the class, not on this component, yet reaches it. 30 units at radius 3 is
    // 10 radii away.
    const float near = shake.Trauma();
    EXPECT_GT(near, 0.5f);
    shake.AddBlast(1.0f, 1.0f); // a second blast right at the camera: full, and no more than full
    EXPECT_FLOAT_EQ(shake.Trauma(), 1.0f);
    h.StepSeconds(2.0f);
    EXPECT_FLOAT_EQ(shake.Trauma(), 0.0f);
    // The camera's place is compared one frame after the shaking has died down, when no offset is
    // left on it.
    h.Step();
    EXPECT_NEAR(glm::distance(h.camera().transform().position(), rest), 0.0f, 1e-4f) << "back where it was";

    // These three are never attached to an object: the sum needs only a distance and a radius.
    CameraShake far;
    far.AddBlast(60.0f, 6.0f);
    CameraShake close;
    close.AddBlast(30.0f, 3.0f);
    // 60 / 6 and 30 / 3 are both 10 radii, so the two must be equal.
    EXPECT_FLOAT_EQ(far.Trauma(), close.Trauma());
    CameraShake beyond;
    // 610 units at radius 10 is 61 radii, too far to shake at all.
    beyond.AddBlast(61.0f * 10.0f, 10.0f);
    EXPECT_EQ(beyond.Trauma(), 0.0f);

    // While it shakes the camera is off its place; one placed anew meanwhile keeps the new place.
    CameraShake::Blast(rest + Vector3(0, 0, 10), 5.0f);
    h.StepSeconds(0.1f);
    EXPECT_GT(glm::distance(h.camera().transform().position(), rest), 1e-3f);
    const Vector3 placed = rest + Vector3(5, 0, 0);
    // Set in the middle of a shake. The shake must take this as the new resting place instead of
    // carrying the camera back to the old one.
    h.camera().transform().SetPosition(placed);
    h.StepSeconds(2.0f);
    EXPECT_NEAR(glm::distance(h.camera().transform().position(), placed), 0.0f, 1e-3f);
}

TEST_F(CameraOrbit, SwipeCentresOnTheRenderedBounds) {
    // A mesh whose box is centred 3 units above its object's origin: the orbit centres on the box.
    auto mesh = engine::CreateUnitCubeMesh();
    mesh->SetBounds({{0, 3, 0}, {0.5f, 0.5f, 0.5f}});
    auto& body = h.Create("Body");
    body.AddComponent<engine::MeshFilter>().sharedMesh = mesh;
    body.AddComponent<engine::MeshRenderer>();
    h.Step();
    // Assigned after the first step, as that step would pick the tower.
    orbit->target = body;
    // Left of the centre, so that the press does not land on the tower and make it the target.
    h.Press({100, 480});
    h.Step();
    // The finger has not moved, so nothing turns, but the touch's second frame still puts the
    // camera 10 units from the target's centre: (0, 3, 0) gives (0, 3, -10).
    h.Move({100, 480});
    h.Step();
    EXPECT_NEAR(glm::distance(h.camera().transform().position(), Vector3(0, 3, -10)), 0.0f, 1e-3f);
}

// Puts a draggable piece in view beside the tower. Camera and piece share the height of 10, which
// makes a sideways drag on screen a level move in the world.
class Dragging : public ::testing::Test {
protected:
    void SetUp() override {
        h.Structure("Tower", {0, 0, 0}, {2, 2, 2});
        orbit = &h.Create("Orbit").AddComponent<CameraMovement>();
        CameraMovementTestAccess::SetCam(*orbit, h.camera());
        h.camera().transform().SetPosition({0, 10, -10});
        piece = &h.Box("Piece", {-4, 10, 0}, {1, 1, 1});
        // The tag is what makes a touch on this piece stop the orbit.
        piece->tag = "Draggable";
        drag = &piece->AddComponent<DragAndDrop>();
        h.Step();
    }
    // Worked out from the piece's present position, so a press at this point lands on the piece.
    Vector2 PieceOnScreen() {
        const Vector3 s = h.camera().WorldToScreenPoint(piece->transform().position());
        return {s.x, s.y};
    }
    game_test::GameHarness h;
    CameraMovement* orbit = nullptr;
    engine::GameObject* piece = nullptr;
    DragAndDrop* drag = nullptr;
};

TEST_F(Dragging, TouchStopsTheOrbitAndHeightClampsAtBothEnds) {
    const Vector2 start = PieceOnScreen();
    h.Press(start);
    h.Step();
    EXPECT_FALSE(orbit->target) << "touching a draggable stops the orbit";
    h.Move({start.x + 30, start.y});
    h.Step();
    EXPECT_NEAR(piece->transform().position().y, 10.0f, 1e-3f) << "a sideways drag keeps the height";
    EXPECT_NEAR(piece->transform().position().z, 0.0f, 1e-3f) << "and the depth";
    // Far below the screen, which would carry the piece well under the lowest height allowed; the
    // later move does the same at the top.
    h.Move({start.x, -5000});
    h.Step();
    EXPECT_FLOAT_EQ(piece->transform().position().y, DragAndDrop::MinHeight);
    h.Move({start.x, 90000});
    h.Step();
    EXPECT_FLOAT_EQ(piece->transform().position().y, DragAndDrop::MaxHeight);
}

TEST_F(Dragging, DropReportsOnlyWhenACallbackIsSet) {
    const Vector2 start = PieceOnScreen();
    h.Press(start);
    h.Step();
    h.Release(start);
    h.Step(); // no callback: nothing happens
    int drops = 0;
    // The callback is handed the very component that was dropped, so one handler can serve several
    // pieces.
    drag->dragEndedCallBack = [&](DragAndDrop& d) {
        EXPECT_EQ(&d, drag);
        ++drops;
    };
    h.Press(start);
    h.Step();
    h.Release(start);
    h.Step();
    // The first drop came before the callback was set and is not reported afterwards.
    EXPECT_EQ(drops, 1);
}

TEST(SnapControllerTest, SnapsWithinRangeInclusiveFirstOfEqualsWins) {
    game_test::GameHarness h;
    auto& board = h.Create("Board");
    // Points and piece are children of the same board, so their local positions can be compared
    // directly.
    auto point = [&](const char* name, Vector3 local) {
        auto& p = h.Create(name);
        p.transform().SetParent(&board.transform());
        p.transform().SetLocalPosition(local);
        return engine::Ref<engine::GameObject>(p);
    };
    auto& pieceObject = h.Create("Piece");
    pieceObject.transform().SetParent(&board.transform());
    auto& piece = pieceObject.AddComponent<DragAndDrop>();
    auto& snap = h.Create("Snap").AddComponent<SnapController>();
    snap.snapPoints = {point("A", {0.5f, 0, 0}), point("B", {-0.5f, 0, 0}), point("C", {0, 0, 3})};
    snap.dragableObjects = {piece};
    // The controller puts its callback on the listed pieces when it starts, so both lists must be
    // filled before this step.
    h.Step();
    ASSERT_TRUE(piece.dragEndedCallBack) << "the controller installs itself";

    struct Case {
        Vector3 dropped;
        Vector3 expected;
    } cases[] = {
        {{0, 0, 0}, {0.5f, 0, 0}},          // A and B both 0.5 away: A is first
        {{0, 0, 3.2f}, {0, 0, 3}},          // C is nearest and in range
        {{0, 0, 3.51f}, {0, 0, 3.51f}},     // C is 0.51 away: stays
        {{-0.5f, 0.5f, 0}, {-0.5f, 0, 0}},  // B exactly 0.5 away: snaps
    };
    for (const Case& c : cases) {
        pieceObject.transform().SetLocalPosition(c.dropped);
        // Calls the handler directly, without a touch, so the piece is dropped at exactly the
        // position in the table.
        piece.dragEndedCallBack(piece);
        // Compared exactly: a snapped piece takes the point's position, and one out of range keeps
        // its own. 0.5 has an exact binary form, so the case on the limit does not depend on
        // rounding.
        EXPECT_EQ(pieceObject.transform().localPosition(), c.expected) << engine::Vec3::ToString(c.dropped);
    }
}

TEST(CameraOrbitSettings, TheSceneFileSetsThePrivateSettings) {
    testing_support::EngineHarness h;
    // The scene names its components by text, so each type must be registered before the scene is
    // built.
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Register<CameraMovement>("CameraMovement");
    std::string error;
    auto file = engine::SceneSerializer::Parse(R"({"objects": [
        {"name": "Main Camera", "components": [{"type": "engine::Camera"}]},
        {"name": "Orbit", "components": [{"type": "CameraMovement", "cam": "Main Camera",
                                          "distanceToTarget": 18, "maxRotationInOneSwipe": 90}]}]})",
                                               "scenes/Orbit.json", error);
    ASSERT_TRUE(file) << error;
    auto built = engine::SceneSerializer::Build(file, "Orbit");
    ASSERT_TRUE(built);
    auto roots = built->scene->RootObjects();
    // Checked with an assertion because both entries are indexed below; they come in the order of
    // the file.
    ASSERT_EQ(roots.size(), 2u);
    const auto* orbit = roots[1]->GetComponent<CameraMovement>();
    ASSERT_NE(orbit, nullptr);
    // The file gives an object's name, and building the scene turns it into the camera component
    // on that object.
    EXPECT_EQ(CameraMovementTestAccess::Cam(*orbit), roots[0]->GetComponent<engine::Camera>());
    EXPECT_EQ(CameraMovementTestAccess::Distance(*orbit), 18.0f);
    EXPECT_EQ(CameraMovementTestAccess::MaxRotation(*orbit), 90);
}

} // namespace
