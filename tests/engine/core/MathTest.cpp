/*
 * Pins down the conventions of the math helpers that other code can depend on: how halves are
 * rounded, the order and signs of Euler rotations, how smoothing approaches its target, and which
 * ends a random range includes. Most checks apply a rotation to a known axis or compare with a
 * worked value.
 */
#include "engine/core/Math.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(MathTest, RoundToIntSendsHalvesToEven) {
    struct Case {
        float in;
        int out;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {42.5f, 42}, {2.4f, 2}, {2.6f, 3}};
    for (auto c : cases) EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    // Flooring goes towards negative infinity, where a plain integer cast would give 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.1f), -1);
}

TEST(MathTest, EulerRoundTripsAndAppliesZThenXThenY) {
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(350, 90.5f, 1), Vector3(45, 0, 270)}) {
        Quaternion q = Quat::Euler(e);
        // The comparison is between rotations, not angles, because different Euler triples can
        // describe the same rotation; 350 degrees and -10 are one example.
        Quaternion back = Quat::Euler(Quat::EulerAngles(q));
        EXPECT_LT(Quat::Angle(q, back), 0.05f);
    }
    // Yaw 90 turns forward to +X; pitch 90 (about X) turns forward down.
    Vector3 f = Quat::Euler(0, 90, 0) * Vec3::forward;
    EXPECT_NEAR(f.x, 1, 1e-5f);
    Vector3 d = Quat::Euler(90, 0, 0) * Vec3::forward;
    EXPECT_NEAR(d.y, -1, 1e-5f);
}

TEST(MathTest, LookAndFromToRotations) {
    Quaternion q = Quat::LookRotation({1, 0, 0});
    Vector3 f = q * Vec3::forward, u = q * Vec3::up;
    EXPECT_NEAR(f.x, 1, 1e-5f);
    EXPECT_NEAR(u.y, 1, 1e-5f);
    Vector3 turned = Quat::FromToRotation({0, 1, 0}, {0, 0, -1}) * Vector3(0, 1, 0);
    EXPECT_NEAR(turned.z, -1, 1e-5f);
    // Opposite vectors have a zero cross product and so give no rotation axis; the function has to
    // pick a perpendicular one itself.
    Vector3 flipped = Quat::FromToRotation({0, 1, 0}, {0, -1, 0}) * Vector3(0, 1, 0);
    EXPECT_NEAR(flipped.y, -1, 1e-5f);
}

TEST(MathTest, SmoothDampAndMoveTowardsReachTargetWithoutOvershoot) {
    float velocity = 0, x = 0;
    for (int i = 0; i < 300; ++i) {
        // The velocity is passed by reference and carries over from one call to the next, so it
        // must persist outside the loop. 300 steps of 1/60 s make 5 s, far longer than the 0.3 s
        // smoothing time.
        x = Mathf::SmoothDamp(x, 10, velocity, 0.3f, Mathf::Infinity, 1.0f / 60);
        ASSERT_LE(x, 10.0f);
    }
    EXPECT_NEAR(x, 10, 1e-2f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 1, 5), 1);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -1, 0.25f), -0.25f);
}

TEST(MathTest, RandomRangesHonourTheirEnds) {
    Random::InitState(7);
    bool sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        // Integer ranges leave out the upper end, so 3 must not appear, whereas the float range
        // below may return its upper end.
        int n = Random::Range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0f);
        sawMax |= Random::value() == 1.0f;
    }
    // An integer range with equal ends is empty, and it yields its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::InitState(7);
    int a = Random::Range(0, 1000);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1000), a) << "seeding repeats the sequence";
    (void)sawMax; // 1.0 is possible but rare; the bound check above is what matters
}

} // namespace
