// Charging the ring with a held finger and planting the level's bomb on the structure.
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/bombs/MainCanvas.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/bombs/PlayerFeedback.h"
#include "game/ui/UIFill.h"
#include "tests/game/GameHarness.h"
#include "voxel/destruction/VoxelCollider.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

using engine::Vector3;

// A finger held on the screen charges a ring by 2 per frame, and at 10 the level's single bomb
// object is placed on the structure under the finger. The fixture builds the tower, the ring with
// its two images, the inactive bomb and the placement component with three bombs. Tests hold the
// finger for a number of frames and read the charge, the bomb count and the bomb's pose. The
// settling test builds its own scene, because it needs a rigid body and a contact relay on the
// structure.
class BombPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        h.Structure("Tower", {0, 0, 0}, {2, 2, 2}); // front face at z = -1, facing the camera
        auto& ringObject = h.Create("Ring");
        auto& fillObject = h.Create("Fill");
        auto& outlineObject = h.Create("Outline");
        // Fill and outline are children, so they move with the ring when it is put at the planting
        // spot.
        fillObject.transform().SetParent(&ringObject.transform());
        outlineObject.transform().SetParent(&ringObject.transform());
        ring = &ringObject.AddComponent<UIFill>();
        // At 2 per frame the ring is full on the fifth frame, the number the tests count on.
        ring->maxValue = 10;
        ring->fill = fillObject.AddComponent<engine::Image>();
        ring->outline = outlineObject.AddComponent<engine::Image>();
        bomb = &h.Create("Bomb");
        // The bomb must start inactive: an active one counts as still out and holds back the next
        // planting.
        bomb->SetActive(false);
        auto& placer = h.Create("Placer");
        placement = &placer.AddComponent<ObjectPlacement>();
        placement->objectToPlace = bomb;
        placement->bombCount = 3;
    }
    /// Holds the finger at `at` for `frames` frames (the first is the press).
    void Hold(engine::Vector2 at, int frames) {
        // The finger is not lifted here, so further steps in a test go on charging until it calls
        // Release.
        h.Press(at);
        h.Step(frames);
    }

    // Owns the scene; the pointers below only refer to objects inside it. The test framework makes
    // a new fixture for each test, so no charge or count carries over.
    game_test::GameHarness h;
    UIFill* ring = nullptr;
    engine::GameObject* bomb = nullptr;
    ObjectPlacement* placement = nullptr;
};

TEST_F(BombPlacement, PlantsOnTheFifthHeldFrameOverTheStructure) {
    // Four frames give 4 x 2 = 8 of 10, hence a fill of 0.8 and no bomb yet.
    Hold(h.Centre(), 4);
    EXPECT_FALSE(bomb->activeSelf());
    EXPECT_EQ(ring->currentValue, 8);
    EXPECT_FLOAT_EQ(ring->fill->fillAmount, 0.8f);
    EXPECT_TRUE(ring->fill->gameObject().activeSelf()) << "the ring shows over the structure";
    h.Step();
    EXPECT_TRUE(bomb->activeSelf());
    EXPECT_EQ(placement->bombCount, 2);
    EXPECT_EQ(ring->currentValue, 0);
    const Vector3 p = bomb->transform().position();
    // The face is at z = -1 and the bomb stands 0.5 out along its normal: -1 - 0.5 = -1.5.
    EXPECT_NEAR(p.z, -1.5f, 1e-4f) << "half a unit off the face";
    // The centre of the screen looks straight along the camera's axis, so the hit lies at x = y =
    // 0.
    EXPECT_NEAR(glm::length(glm::vec2(p.x, p.y)), 0.0f, 1e-3f);
    EXPECT_NEAR(ring->transform().position().z, -1.5f, 1e-4f) << "the ring stands where the bomb goes";
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "bomb planted at (")) << "the planting is logged";
    // Only the end of the position is matched, because x and y may be off zero by a tiny amount of
    // either sign.
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "-1.50) on Tower, 2 left"));
    // The charge stays full while the bomb is still out; nothing more is planted.
    h.Step(10);
    EXPECT_EQ(placement->bombCount, 2);
}

TEST_F(BombPlacement, EmptySpaceChargesWithoutRingAndPlantsNothing) {
    // A point near the screen's edge, clear of the tower.
    const engine::Vector2 sky{40, 900};
    Hold(sky, 5);
    EXPECT_FALSE(bomb->activeSelf());
    EXPECT_EQ(placement->bombCount, 3);
    EXPECT_EQ(ring->currentValue, 0) << "the full charge is reset whether or not a bomb went in";
    EXPECT_FALSE(ring->fill->gameObject().activeSelf());
    // The finger is still down, so two more frames give 2 x 2 = 4.
    h.Step(2);
    EXPECT_EQ(ring->currentValue, 4) << "and charges again from 0";
}

TEST_F(BombPlacement, ReleasingOneFrameEarlyPlantsNothing) {
    Hold(h.Centre(), 4);
    h.Release(h.Centre());
    // The lift is only seen on the next frame, which clears the 8 already charged and hides the
    // ring.
    h.Step();
    EXPECT_FALSE(bomb->activeSelf());
    EXPECT_EQ(ring->currentValue, 0);
    EXPECT_FLOAT_EQ(ring->fill->fillAmount, 0.0f);
    EXPECT_FALSE(ring->fill->gameObject().activeSelf());
    EXPECT_EQ(placement->bombCount, 3);
}

TEST_F(BombPlacement, NoBombsLeftNeitherChargesNorPlants) {
    placement->bombCount = 0;
    // Eight frames are more than the five a full charge takes, so the zero comes from the missing
    // bombs and not from too short a hold.
    Hold(h.Centre(), 8);
    EXPECT_EQ(ring->currentValue, 0);
    EXPECT_FALSE(bomb->activeSelf());
    // With no bombs the flag is set without a planting.
    EXPECT_TRUE(placement->loseSequenceFlag);
}

TEST_F(BombPlacement, LastBombSetsTheLoseFlagInItsFrame) {
    placement->bombCount = 1;
    Hold(h.Centre(), 4);
    EXPECT_FALSE(placement->loseSequenceFlag);
    h.Step();
    EXPECT_TRUE(bomb->activeSelf());
    EXPECT_EQ(placement->bombCount, 0);
    EXPECT_TRUE(placement->loseSequenceFlag);
}

TEST_F(BombPlacement, OnAWallFacingXTheBombStandsAlongX) {
    // Look at the tower's +x face from the side.
    h.camera().transform().SetPosition({10, 0, 0});
    // Looking along -x, the view's centre meets the face at x = 1, and half a unit along its
    // normal gives 1.5.
    h.camera().transform().SetRotation(engine::Quat::LookRotation({-1, 0, 0}));
    Hold(h.Centre(), 5);
    ASSERT_TRUE(bomb->activeSelf());
    EXPECT_NEAR(bomb->transform().position().x, 1.5f, 1e-4f);
    // The bomb's up axis follows the face's normal, not the world's up.
    const Vector3 up = bomb->transform().up();
    EXPECT_NEAR(up.x, 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
}

TEST_F(BombPlacement, CounterLabelFollowsTheCountDownToZero) {
    auto& label = h.Create("Count").AddComponent<engine::Text>();
    auto& canvas = h.Create("Canvas").AddComponent<MainCanvas>();
    canvas.objectPlacement = placement;
    canvas.bomCount = label;
    placement->bombCount = 1;
    // Gives the label its first text before a finger touches the screen.
    h.Step();
    EXPECT_EQ(label.text, "1");
    Hold(h.Centre(), 5);
    // No extra step follows the fifth frame, so the label must show the new count in the frame of
    // the planting.
    EXPECT_EQ(label.text, "0");
}

} // namespace

namespace {

TEST(BombSettling, HoldsTheStructureStillThenGivesItsColliderAndBodyBack) {
    game_test::GameHarness h;
    auto& structure = h.Create("Structure");
    auto& body = structure.AddComponent<engine::Rigidbody>();
    // Keeps the body in place without a floor while it is not kinematic.
    body.SetUseGravity(false);
    auto& collider = structure.AddComponent<engine::MeshCollider>();
    collider.SetConvex(true);
    auto& relay = structure.AddComponent<Trelvik::VoxelCollider>();
    auto& placement = h.Create("Placer").AddComponent<ObjectPlacement>();
    // The placement looks up its relay once the scene runs, so this step has to come before the
    // check.
    h.Step();
    ASSERT_EQ(placement.VoxelColliderInUse(), &relay) << "the scene's first contact relay";

    relay.StartSequence(placement.BombHasBeenPlanted());
    // Checked before time advances: the sequence's first part runs as soon as it is started.
    EXPECT_TRUE(body.isKinematic());
    EXPECT_FALSE(collider.convex());
    // The collider becomes convex again between 0.1 s and 0.2 s, while the body is still held. The
    // body is released later, by 0.7 s at the latest.
    h.StepSeconds(0.1f);
    EXPECT_FALSE(collider.convex());
    h.StepSeconds(0.1f);
    EXPECT_TRUE(collider.convex());
    EXPECT_TRUE(body.isKinematic());
    h.StepSeconds(0.5f);
    EXPECT_FALSE(body.isKinematic());
}

TEST_F(BombPlacement, AChargeOffTheStructureSaysSoAndTheFirstBombEndsTheHint) {
    auto& feedback = h.Create("Feedback").AddComponent<PlayerFeedback>();
    feedback.missText = h.Create("Miss").AddComponent<engine::Text>();
    feedback.hintText = h.Create("Hint").AddComponent<engine::Text>();
    feedback.hintMarker = h.Create("Marker");
    feedback.hintPiece = engine::GameObject::Find("Tower");
    h.Step();
    EXPECT_FALSE(feedback.missText->gameObject().activeSelf());

    // Off the structure: the full charge plants nothing, counts a miss and shows the line a while.
    Hold({20, 940}, 5);
    EXPECT_EQ(placement->missedCharges, 1);
    EXPECT_EQ(placement->bombCount, 3);
    EXPECT_TRUE(feedback.missText->gameObject().activeSelf());
    // A finger left down would charge again and count further misses, which would keep the line on
    // screen.
    h.Release({20, 940});
    h.StepSeconds(feedback.missSeconds + 0.05f);
    EXPECT_FALSE(feedback.missText->gameObject().activeSelf());
    EXPECT_TRUE(feedback.hintText->gameObject().activeSelf()) << "no bomb yet";
    // The tower is at the origin and the camera on its -z side, so in front means a negative z.
    EXPECT_LT(feedback.hintMarker->transform().position().z, -0.5f)
        << "in front of the piece, towards the camera";

    Hold(h.Centre(), 5);
    EXPECT_EQ(placement->bombCount, 2);
    EXPECT_EQ(placement->missedCharges, 1) << "a planting is no miss";
    EXPECT_FALSE(feedback.hintText->gameObject().activeSelf());
    EXPECT_FALSE(feedback.hintMarker->activeSelf());
}

} // namespace
