// The two bombs against a real voxel structure: the timed bomb's countdown and blast, the contact
// bomb, and the countdown label.
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Text.h"
#include "game/bombs/BasicTimer.h"
#include "game/bombs/CrushZone.h"
#include "game/bombs/Demo_Bomb.h"
#include "tests/game/VoxelStructureFixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace {

using engine::Vector3;

// These tests step simulated time over a real voxel structure and check what two kinds of bomb do
// to it. A timed bomb is configured while inactive, so its countdown starts only when a test
// activates its object. Damage is read from the fixture's call counts, the log and the tower's
// cell count, and pushes are read from body velocities. The countdown label is tested beside the
// blast because the two keep separate clocks. The number formatting needs no scene and has a plain
// test.
class BlastZones : public game_test::VoxelStructureFixture {
protected:
    /// An inactive timed bomb at `position`.
    Trelvik::Demo_Bomb& Bomb(Vector3 position, float delay) {
        auto& go = h.Create("Bomb");
        go.transform().SetPosition(position);
        // Must come before the component is added: the fields below are then in place when the
        // test activates the object and the delay begins.
        go.SetActive(false);
        auto& bomb = go.AddComponent<Trelvik::Demo_Bomb>();
        bomb.radius = 4.0f;
        bomb.force = 50.0f;
        bomb.overrideMax = 3.0f;
        bomb.triggerDelay = delay;
        return bomb;
    }
};

TEST_F(BlastZones, TheTimedBombGoesOffAfterItsDelayDamagingTheStructureAndPushingBodiesButNotItself) {
    auto& particleObject = h.Create("Particles");
    particleObject.SetActive(false); // wakes once its list is set
    auto& particles = particleObject.AddComponent<ParticleManager>();
    Particle explode;
    explode._name = "Explode";
    explode._particleSystem = engine::PrefabRef("prefabs/Explode.json");
    explode._minPoolSize = 1;
    explode._maxPoolSize = 2;
    particles._particles.push_back(std::move(explode));
    particleObject.SetActive(true);

    Trelvik::VoxelObject& tower = Tower();
    // Taken before the blast, since both the loss check and the expected log line are worked out
    // from it.
    const int cellsBefore = tower.ActiveCellCount();
    Trelvik::Demo_Bomb& bomb = Bomb({0, 3, -3.5f}, 1.0f);
    bomb.gameObject().AddComponent<engine::SphereCollider>();
    engine::Rigidbody& own = bomb.gameObject().AddComponent<engine::Rigidbody>();
    // With gravity off, only a push from the blast could give this body speed, so a velocity of
    // zero proves it was left out.
    own.SetUseGravity(false);
    // Level with the bomb and 2 units along +x, so the push shows up in the x velocity.
    engine::Rigidbody& crate = Crate("Crate", {2, 3, -3.5f});

    bomb.gameObject().SetActive(true);
    // 0.9 s falls short of the 1.0 s delay; the next 0.2 s brings the total to 1.1 s and past it.
    h.StepSeconds(0.9f);
    EXPECT_TRUE(bomb.gameObject().activeSelf());
    // The text matches the overrideMax of 3 set on the bomb, which tells its calls apart from
    // others.
    EXPECT_EQ(DestructionCalls("3"), 0);
    h.StepSeconds(0.2f);
    EXPECT_FALSE(bomb.gameObject().activeSelf()) << "the bomb disables itself when it goes off";
    EXPECT_EQ(DestructionCalls("3"), 1) << "one call for the structure's one collider in reach";
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "Destruction entering with strength: 50, point: (0.00, 3.00, -3.50)"));
    EXPECT_GT(crate.velocity().x, 0.5f) << "pushed away from the bomb";
    EXPECT_NEAR(glm::length(own.velocity()), 0.0f, 1e-4f) << "the bomb's own hierarchy is never pushed";
    bool effectPlaying = false;
    // The effect plays on an object below the particle manager, so the children are searched and
    // one playing system is enough.
    for (auto* effect : particles.gameObject().GetComponentsInChildren<engine::ParticleSystem>())
        effectPlaying |= effect->IsPlaying();
    EXPECT_TRUE(effectPlaying) << "the \"Explode\" effect plays";
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "blast at (0.00, 3.00, -3.50) reached 1 voxel object(s)"));
    // The cells are not all gone in the frame of the blast; these steps let the destruction finish
    // before counting.
    h.Step(30);
    EXPECT_LT(tower.ActiveCellCount(), cellsBefore) << "the structure lost cells";
    // Once its runs have ended, the log says what the blast took out of the structure.
    const std::string removed = "blast at (0.00, 3.00, -3.50) removed " +
                                std::to_string(cellsBefore - tower.ActiveCellCount()) + " cells of Tower (" +
                                std::to_string(tower.ActiveCellCount()) + " left)";
    // One summary line is expected for the whole blast. With 1000 cells before and 940 after, it
    // would read "removed 60 cells of Tower (940 left)".
    EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "removed"), 1);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, removed)) << removed;
}

TEST_F(BlastZones, ABodyAtTheBombsCentreGetsNoPushAndAFarOneAWeakerOne) {
    Trelvik::Demo_Bomb& bomb = Bomb({20, 0, 0}, 0.1f);
    // At distance zero there is no direction to push in, and dividing by the distance would give
    // no usable number.
    engine::Rigidbody& centre = Crate("Centre", {20, 0, 0});
    engine::Rigidbody& near = Crate("Near", {21, 0, 0});
    engine::Rigidbody& far = Crate("Far", {20, 0, 3}); // off the near one's path
    bomb.gameObject().SetActive(true);
    h.StepSeconds(0.2f);
    ASSERT_FALSE(bomb.gameObject().activeSelf());
    EXPECT_NEAR(glm::length(centre.velocity()), 0.0f, 1e-4f);
    EXPECT_GT(near.velocity().x, 0.0f);
    // Distances 1 and 3 give 50 / 1 = 50 and 50 / 3 = 16.7, a ratio of 3. Each velocity is read
    // along its own push axis, and equal crates let the mass cancel out.
    EXPECT_NEAR(near.velocity().x / far.velocity().z, 3.0f, 0.05f) << "impulse of force / distance";
}

TEST_F(BlastZones, TheCountdownLabelRunsBesideTheBlastAndResumesFromWhatWasLeft) {
    Trelvik::Demo_Bomb& bomb = Bomb({30, 0, 0}, 2.0f);
    auto& counter = h.Create("Counter");
    // Starts hidden, so finding it active later shows that the countdown switched it on.
    counter.SetActive(false);
    bomb.counterObject = counter;
    auto& label = h.Create("Label").AddComponent<engine::Text>();
    auto& timer = h.Create("Timer").AddComponent<BasicTimer>();
    timer.demo_bomb = bomb;
    timer.counterText = label;

    bomb.gameObject().SetActive(true);
    h.StepSeconds(1.0f);
    EXPECT_NEAR(bomb.timer, 1.0f, 0.02f);
    EXPECT_TRUE(counter.activeSelf());
    EXPECT_EQ(label.text, "1");

    // Taken off mid-countdown and armed again: the blast waits its full delay, the display goes on
    // from the second that was left and so finishes first.
    bomb.gameObject().SetActive(false);
    bomb.gameObject().SetActive(true);
    // The display had about 1.0 s left and runs out within 1.05 s. The blast started over with 2.0
    // s, so 0.95 s remain, which the last 1.0 s step covers.
    h.StepSeconds(1.05f);
    EXPECT_FALSE(counter.activeSelf()) << "the display ran out";
    EXPECT_FLOAT_EQ(bomb.timer, 2.0f) << "and was reset";
    EXPECT_TRUE(bomb.gameObject().activeSelf()) << "the blast is still to come";
    h.StepSeconds(1.0f);
    EXPECT_FALSE(bomb.gameObject().activeSelf());
}

TEST(BasicTimerFormat, WholeSecondsInTheGeneralFormat) {
    struct Case {
        float timer;
        float whole;
        const char* text;
    };
    // The fraction is cut off towards zero, so -7.2 gives -7 and not -8. The text for -0.5 must be
    // "0" without a sign, which the float comparison alone would miss as -0 equals 0. Infinity
    // becomes the lowest 32-bit integer, shown with seven significant digits.
    const Case cases[] = {
        {3.7f, 3.0f, "3"},
        {2.9f, 2.0f, "2"},
        {-0.5f, 0.0f, "0"},
        {0.0f, 0.0f, "0"},
        {-7.2f, -7.0f, "-7"},
        {std::numeric_limits<float>::infinity(), -2147483648.0f, "-2.147484E+09"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BasicTimer::WholeSeconds(c.timer), c.whole) << c.timer;
        EXPECT_EQ(BasicTimer::GeneralFormat(BasicTimer::WholeSeconds(c.timer)), c.text) << c.timer;
    }
}

TEST_F(BlastZones, TheContactBombGoesOffOncePerContactAndOnlyOnTheStructure) {
    Tower(1e9f); // every call is reported, none destroys, so the bomb stays in contact
    auto& ball = h.Create("CrushBall");
    ball.transform().SetPosition({0, 7.0f, 0});
    ball.AddComponent<engine::SphereCollider>();
    ball.AddComponent<engine::Rigidbody>();
    auto& crush = ball.AddComponent<CrushZone>();
    crush.radius = 1.0f;
    crush.force = 40.0f;
    crush.overrideMax = 3.0f;

    auto& other = h.Create("OtherBall");
    other.transform().SetPosition({10, 1.0f, 0});
    other.AddComponent<engine::SphereCollider>();
    other.AddComponent<engine::Rigidbody>();
    // The radius of 30 puts the tower, about 10 units away, within reach of this ball.
    other.AddComponent<CrushZone>().radius = 30.0f;
    h.Box("Floor", {10, 0, 0}, {4, 1, 4});

    // Long enough for the ball to fall and then keep resting on the tower, so a blast repeated on
    // each frame of contact would raise the counts above 1.
    h.StepSeconds(2.0f);
    EXPECT_EQ(DestructionCalls("-1"), 1) << "the contact itself, handed to the structure once";
    EXPECT_EQ(DestructionCalls("3"), 1) << "and one blast";
    EXPECT_EQ(DestructionCalls("0"), 0) << "landing on an untagged floor neither reports nor explodes";
}

} // namespace
