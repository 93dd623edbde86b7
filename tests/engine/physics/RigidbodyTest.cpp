/*
 * Runs bodies through the simulation and checks their motion against values worked out from the
 * step length. With the harness's default frame time each Step(1) is one physics step of 0.02 s,
 * which the expected numbers rely on. Velocities and pushes are set first, then the world is
 * stepped, and the result is read from the Rigidbody or its Transform. Gravity is switched off
 * where it would blur the quantity being measured.
 */
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::ForceMode;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using physics_test::PhysicsHarness;

namespace {

struct RestCase {
    const char* name;
    bool sphere;
    // Half the height of the unit box and the radius of the ball are both 0.5, so the two shapes
    // rest equally high.
    float expectedY; // centre height when resting on the floor top at y = 0
};

class RestingTest : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestingTest, DroppedBodyComesToRestOnStaticBoxAtTheRightHeight) {
    PhysicsHarness h;
    h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& body = GetParam().sphere ? h.Ball("Body", {0.3f, 3, -0.2f}, 0.5f, 1.0f)
                                   : h.Box("Body", {0.3f, 3, -0.2f}, {1, 1, 1}, 1.0f);
    // 150 steps are three seconds, time to fall from y = 3 and settle. The start is off centre in
    // x, which shows any sideways drift.
    h.Step(150);
    auto& rb = *body.GetComponent<Rigidbody>();
    EXPECT_NEAR(body.transform().position().y, GetParam().expectedY, 0.02f);
    EXPECT_NEAR(body.transform().position().x, 0.3f, 0.02f);
    EXPECT_LT(glm::length(rb.velocity()), 0.05f);
    // A resting body falls asleep and then stays put.
    EXPECT_TRUE(h.StepUntil([&] { return rb.IsSleeping(); }, 300));
    // Exact equality is meant here: a sleeping body must not move at all, not even by a rounding
    // error.
    float y = body.transform().position().y;
    h.Step(20);
    EXPECT_EQ(body.transform().position().y, y);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestingTest,
                         ::testing::Values(RestCase{"Box", false, 0.5f}, RestCase{"Sphere", true, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PushCase {
    const char* name;
    ForceMode mode;
    glm::vec3 push;
    float mass;
    // Measured against the starting velocity of (1, 0, 0), not as the final velocity.
    glm::vec3 expectedChange; // velocity change after one step
};

class PushTest : public ::testing::TestWithParam<PushCase> {};

// The body already moves when it is pushed, so a mode that replaced the velocity instead of adding
// to it would be noticed.
TEST_P(PushTest, ChangesVelocityAsTheModeSays) {
    PhysicsHarness h;
    auto& go = h.Box("Body", {0, 10, 0}, {1, 1, 1}, GetParam().mass);
    auto& rb = *go.GetComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({1, 0, 0});
    rb.AddForce(GetParam().push, GetParam().mode);
    h.Step(1);
    glm::vec3 change = rb.velocity() - glm::vec3(1, 0, 0);
    EXPECT_NEAR(change.x, GetParam().expectedChange.x, 1e-3f);
    EXPECT_NEAR(change.y, GetParam().expectedChange.y, 1e-3f);
    EXPECT_NEAR(change.z, GetParam().expectedChange.z, 1e-3f);
    // Continuous pushes last one step only.
    h.Step(1);
    // Had a Force case carried over, the change would have grown from 0.5 to 1.0 in the second
    // step.
    EXPECT_NEAR(rb.velocity().x - 1.0f, GetParam().expectedChange.x, 1e-3f);
}

// An impulse is divided by the mass: 4 / 0.5 = 8 and 4 / 8 = 0.5. A force also counts for the
// length of the step, 100 * 0.02 / 4 = 0.5, and an acceleration leaves out the mass, 100 * 0.02 =
// 2. A velocity change is taken as it is, whatever the mass.
INSTANTIATE_TEST_SUITE_P(
    Modes, PushTest,
    ::testing::Values(PushCase{"ImpulseLight", ForceMode::Impulse, {4, 0, 2}, 0.5f, {8, 0, 4}},
                      PushCase{"ImpulseHeavy", ForceMode::Impulse, {4, 0, 2}, 8.0f, {0.5f, 0, 0.25f}},
                      PushCase{"VelocityChangeLight", ForceMode::VelocityChange, {0, 3, 0}, 0.5f, {0, 3, 0}},
                      PushCase{"VelocityChangeHeavy", ForceMode::VelocityChange, {0, 3, 0}, 8.0f, {0, 3, 0}},
                      PushCase{"Force", ForceMode::Force, {100, 0, 0}, 4.0f, {0.5f, 0, 0}},
                      PushCase{"Acceleration", ForceMode::Acceleration, {100, 0, 0}, 4.0f, {2, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rigidbody, TorqueImpulseSpinsAndVelocityChangeTorqueIgnoresMass) {
    PhysicsHarness h;
    auto& light = *h.Ball("Light", {0, 10, 0}, 0.5f, 1.0f).GetComponent<Rigidbody>();
    auto& heavy = *h.Ball("Heavy", {5, 10, 0}, 0.5f, 10.0f).GetComponent<Rigidbody>();
    for (Rigidbody* rb : {&light, &heavy}) {
        rb->SetUseGravity(false);
        // Angular drag would eat into the spin during the step and spoil the comparison with
        // exactly 2.
        rb->SetAngularDrag(0.0f);
        rb->AddTorque({0, 2, 0}, ForceMode::VelocityChange);
    }
    light.AddTorque({0, 1, 0}, ForceMode::Impulse);
    h.Step(1);
    EXPECT_NEAR(heavy.angularVelocity().y, 2.0f, 1e-3f);
    // A solid ball of radius 0.5 and mass 1 has I = 0.1: an impulse of 1 adds 10 rad/s.
    EXPECT_GT(light.angularVelocity().y, 2.0f + 5.0f);
}

TEST(Rigidbody, FrozenAxesStayFrozen) {
    PhysicsHarness h;
    h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    // Dropped tilted onto a corner: without constraints it would topple and slide.
    auto& go = h.Box("Body", {0.5f, 2, 0.25f}, {1, 1, 1}, 1.0f);
    go.transform().SetEulerAngles({20, 0, 30});
    auto& rb = *go.GetComponent<Rigidbody>();
    rb.SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                      RigidbodyConstraints::FreezeRotation);
    // Taken after the tilt, since the rotation to be kept is the tilted one.
    glm::quat start = go.transform().rotation();
    // Both pushes act on frozen axes, so the constraints must hold against them as well as against
    // the contact with the floor.
    rb.AddForce({5, 0, -5}, ForceMode::Impulse);
    rb.AddTorque({3, 3, 3}, ForceMode::Impulse);
    h.Step(60);
    EXPECT_FLOAT_EQ(go.transform().position().x, 0.5f);
    EXPECT_FLOAT_EQ(go.transform().position().z, 0.25f);
    EXPECT_LT(go.transform().position().y, 1.5f); // still falls
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored; a size of 1 means the rotation has not changed.
    EXPECT_NEAR(std::fabs(glm::dot(go.transform().rotation(), start)), 1.0f, 1e-5f);
}

TEST(Rigidbody, DragSlowsAsVelocityOverOnePlusDragTimesStep) {
    PhysicsHarness h;
    auto& free = *h.Ball("Free", {0, 10, 0}, 0.5f, 1.0f).GetComponent<Rigidbody>();
    // Placed 5 units aside, so the two balls never touch while moving side by side.
    auto& dragged = *h.Ball("Dragged", {0, 10, 5}, 0.5f, 1.0f).GetComponent<Rigidbody>();
    for (Rigidbody* rb : {&free, &dragged}) {
        rb->SetUseGravity(false);
        rb->SetVelocity({10, 0, 0});
    }
    free.SetDrag(0.0f);
    dragged.SetDrag(1.0f);
    h.Step(50);
    EXPECT_NEAR(free.velocity().x, 10.0f, 1e-3f);
    // With drag 1 each step divides the velocity by 1 + 1 * 0.02. After 50 steps, 10 has fallen to
    // about 3.72.
    EXPECT_NEAR(dragged.velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 0.05f);
}

TEST(Rigidbody, MassIsClampedToAPositiveValueWithAWarning) {
    PhysicsHarness h;
    auto& rb = h.Create("Body").AddComponent<Rigidbody>();
    // NAN is in the list because it compares false with everything, so a plain test for values of
    // zero or less would let it pass.
    for (float bad : {0.0f, -3.0f, NAN}) {
        // Cleared for each value, so that the count of 1 means one warning per call.
        h.log.Clear();
        rb.SetMass(bad);
        EXPECT_EQ(rb.mass(), 1e-7f);
        EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "mass must be positive"), 1);
    }
    // A non-finite push is refused rather than poisoning the simulation.
    rb.SetMass(1.0f);
    rb.AddForce({NAN, 0, 0}, ForceMode::Impulse);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "finite"));
    h.Step(2);
    // If the NAN had entered the velocity, stepping would have spread it to the position.
    EXPECT_TRUE(std::isfinite(rb.gameObject().transform().position().y));
}

TEST(Rigidbody, MovingTheTransformTeleportsADynamicBodyAndKeepsItsVelocity) {
    PhysicsHarness h;
    auto& go = h.Box("Body", {0, 10, 0}, {1, 1, 1}, 1.0f);
    auto& rb = *go.GetComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({0, 0, 2});
    h.Step(5);
    // Also puts z back to 0, dropping the distance covered in the first five steps.
    go.transform().SetPosition({20, 5, 0});
    h.Step(1);
    EXPECT_NEAR(go.transform().position().x, 20.0f, 1e-4f);
    // The move takes effect before the step, which then adds 2 * 0.02 = 0.04. The old z must not
    // return.
    EXPECT_NEAR(go.transform().position().z, 0.04f, 1e-4f);
    EXPECT_NEAR(rb.velocity().z, 2.0f, 1e-4f);
}

TEST(Rigidbody, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    PhysicsHarness h;
    auto& pusher = h.Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1}, 1.0f);
    auto& kin = *pusher.GetComponent<Rigidbody>();
    kin.SetIsKinematic(true);
    h.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& crate = h.Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
    for (int i = 0; i < 60; ++i) {
        // The transform is moved before every step, 0.05 per 0.02 s. The pusher's front starts 1
        // unit short of the crate, so it arrives after about 20 of the 60 steps.
        pusher.transform().Translate({0.05f, 0, 0}, engine::Space::World);
        h.Step(1);
    }
    // -2 + 60 * 0.05 = 1: pushing the crate must not hold back a kinematic body.
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-4f); // no gravity on a kinematic body
    EXPECT_GT(crate.transform().position().x, 1.0f);           // shoved ahead of the pusher
}

TEST(Rigidbody, InterpolationPlacesTheTransformBetweenSteps) {
    // Frames of 0.01 s: one physics step every other frame.
    PhysicsHarness h(0.01f);
    auto& smooth = h.Ball("Smooth", {0, 50, 0}, 0.5f, 1.0f);
    auto& plain = h.Ball("Plain", {5, 50, 0}, 0.5f, 1.0f);
    smooth.GetComponent<Rigidbody>()->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    // Lets both balls get under way first, so that the frames compared below all lie within the
    // fall.
    h.Step(4);
    int smoothRepeats = 0, plainRepeats = 0;
    float lastSmooth = smooth.transform().position().y, lastPlain = plain.transform().position().y;
    for (int i = 0; i < 20; ++i) {
        h.Step(1);
        float s = smooth.transform().position().y, p = plain.transform().position().y;
        EXPECT_LE(s, lastSmooth);
        // The comparison adds 1 when the height is exactly that of the frame before.
        smoothRepeats += s == lastSmooth;
        plainRepeats += p == lastPlain;
        lastSmooth = s;
        lastPlain = p;
    }
    // Twenty frames hold ten steps. The plain ball stands still in the ten frames without one,
    // while the smooth ball is blended to a new height in each frame.
    EXPECT_EQ(smoothRepeats, 0);
    EXPECT_EQ(plainRepeats, 10);
    // Interpolated is never ahead of the simulated pose.
    EXPECT_GE(lastSmooth, lastPlain);
}

} // namespace
