/*
 * Checks raycasts and sphere overlaps against small scenes whose distances can be worked out by
 * hand. Objects are created through the harness and queried at once, without a single step, so the
 * queries must see fresh colliders, positions and layers by themselves. Layer masks are passed
 * with each call, while the trigger setting is static on Physics and stays in force for the calls
 * that follow it.
 */
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

using engine::Collider;
using engine::Physics;
using engine::RaycastHit;
using physics_test::PhysicsHarness;

namespace {

// The direction has length one and the start is the origin, so a hit's distance equals its z.
const engine::Ray alongZ{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

TEST(Raycast, ReturnsTheNearestHitWithPointNormalAndDistance) {
    PhysicsHarness h;
    // Created far to near, so that creation order cannot stand in for distance.
    h.Box("Far", {0, 0, 15}, {1, 1, 1});
    h.Ball("Middle", {0, 0, 10}, 0.5f);
    auto& near = h.Box("Near", {0, 0, 5}, {1, 1, 1}, 1.0f); // a fresh body, not yet stepped
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(alongZ, hit));
    EXPECT_EQ(hit.collider, near.GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody(), near.GetComponent<engine::Rigidbody>());
    // The box is centred at 5 and half a unit deep, so its near face lies at 4.5 and its normal
    // points back along -z.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // The limit of 4.4 ends just short of the face at 4.5.
    EXPECT_FALSE(Physics::Raycast(alongZ, hit, 4.4f));
    // Far away along the ray the distance stays exact.
    h.Box("Distant", {0, 0, 9000}, {1, 1, 1});
    // Starts at 16, behind the far box that ends at 15.5, so that only the distant one is left on
    // the line. The expected distance is 8983.5.
    ASSERT_TRUE(Physics::Raycast(engine::Ray{{0, 0, 16}, {0, 0, 1}}, hit));
    EXPECT_NEAR(hit.distance, 9000.0f - 0.5f - 16.0f, 1e-2f);
}

struct MaskCase {
    const char* name;
    int mask;
    bool queriesHitTriggers;
    const char* expected; // name of the object hit, or "" for none
};

class RaycastMaskTest : public ::testing::TestWithParam<MaskCase> {};

// Four boxes stand in a row along the ray, so the first one that passes both filters is the one
// reported. Each case thereby shows what was skipped as well as what was hit.
TEST_P(RaycastMaskTest, HonoursLayerMasksIgnoreRaycastAndTheTriggerSetting) {
    PhysicsHarness h;
    Physics::SetQueriesHitTriggers(GetParam().queriesHitTriggers);
    h.Box("Ignored", {0, 0, 2}, {1, 1, 1}).layer = Physics::IgnoreRaycastLayer;
    auto& zone = h.Box("Trigger", {0, 0, 4}, {1, 1, 1});
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    h.Box("Default", {0, 0, 6}, {1, 1, 1});
    h.Box("Layer8", {0, 0, 8}, {1, 1, 1}).layer = 8;
    RaycastHit hit;
    bool found = Physics::Raycast(alongZ, hit, 100.0f, GetParam().mask);
    // A miss is compared as an empty name, which spares the cases a separate flag.
    EXPECT_EQ(found ? hit.collider->gameObject().GetName() : std::string(), GetParam().expected);
}

// With the default layers the box at 2 is skipped and the trigger at 4 is hit; with triggers off
// as well, the ray goes on to the box at 6. The mask 1 << 8 lets only layer 8 through, and a mask
// of 0 lets nothing through.
INSTANTIATE_TEST_SUITE_P(
    Masks, RaycastMaskTest,
    ::testing::Values(MaskCase{"DefaultSkipsIgnoreRaycast", Physics::DefaultRaycastLayers, true, "Trigger"},
                      MaskCase{"TriggersOff", Physics::DefaultRaycastLayers, false, "Default"},
                      MaskCase{"AllLayers", Physics::AllLayers, true, "Ignored"},
                      MaskCase{"OnlyLayer8", 1 << 8, true, "Layer8"}, MaskCase{"NoLayer", 0, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Raycast, ReportsTheChildColliderOfACompoundBody) {
    PhysicsHarness h;
    auto& root = h.Create("Root");
    // The root has a body but no collider of its own, so any hit must come from one of its
    // children.
    root.AddComponent<engine::Rigidbody>().SetUseGravity(false);
    std::vector<Collider*> parts;
    for (float x : {-2.0f, 2.0f}) {
        auto& part = h.Create("Part");
        // Passing false makes the child's local values count relative to the root; the local
        // position is set right after.
        part.transform().SetParent(&root.transform(), false);
        part.transform().SetLocalPosition({x, 0, 5});
        parts.push_back(&part.AddComponent<engine::BoxCollider>());
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(engine::Ray{{2, 0, 0}, {0, 0, 1}}, hit));
    // The parts were added in the order x = -2, x = 2, so the ray at x = 2 must name the second
    // collider and not merely the body.
    EXPECT_EQ(hit.collider, parts[1]);
    EXPECT_FALSE(Physics::Raycast(engine::Ray{{0, 0, 0}, {0, 0, 1}}, hit)); // the gap between them
}

TEST(OverlapSphere, FindsShapesTheSphereTouchesInCreationOrder) {
    PhysicsHarness h;
    // A big wall whose centre is 6 away from the sphere but whose face is 1 away.
    auto& wall = h.Box("Wall", {6, 0, 0}, {10, 10, 10});
    auto& floor = h.TriangleFloor(-1.5f);
    auto& ball = h.Ball("Ball", {-1.5f, 0, 0}, 0.5f, 1.0f);
    h.Box("Far", {-10, 0, 0}, {1, 1, 1});
    auto& zone = h.Box("Zone", {0, 1.5f, 0}, {1, 1, 1});
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    auto& hidden = h.Box("OtherLayer", {0, -1, 0}, {1, 1, 1});
    hidden.layer = 9;

    // From the centre the sphere is 1 away from the wall, the ball and the zone, 1.5 from the
    // floor and 0.5 from the hidden box, all within 1.6. The far box starts at 9.5.
    auto found = Physics::OverlapSphere({0, 0, 0}, 1.6f);
    std::vector<Collider*> expected{wall.GetComponent<Collider>(), floor.GetComponent<Collider>(),
                                    ball.GetComponent<Collider>(), zone.GetComponent<Collider>(),
                                    hidden.GetComponent<Collider>()};
    EXPECT_EQ(found, expected);
    // Only the hidden box is nearer than 0.9, and the mask takes out its layer 9.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.9f, ~(1 << 9)).empty());
    Physics::SetQueriesHitTriggers(false);
    // The zone now drops out as a trigger and the hidden box by its layer, while the order of the
    // rest stays the same.
    found = Physics::OverlapSphere({0, 0, 0}, 1.6f, ~(1 << 9));
    expected = {wall.GetComponent<Collider>(), floor.GetComponent<Collider>(), ball.GetComponent<Collider>()};
    EXPECT_EQ(found, expected);
    // A negative radius finds nothing, even though the default mask would admit these colliders.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1.0f).empty());
}

} // namespace
