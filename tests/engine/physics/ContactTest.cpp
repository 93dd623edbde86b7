/*
 * Drops bodies onto floors, slabs and zones in a stepped physics world and checks which collision
 * and trigger callbacks arrive, and with what data. A Recorder component stores each report and
 * may then run a hook, so a test can either count the reports afterwards or change the world from
 * inside the callback. The tests advance the world by calling Step, then read the records and
 * positions it left behind. The parameterised test plays one scene with a different action in the
 * hook each time.
 */
#include "tests/engine/physics/PhysicsTestSupport.h"

#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using engine::Collider;
using engine::Collision;
using engine::Rigidbody;
using physics_test::PhysicsHarness;

namespace {

// Records what the physics tells its object.
class Recorder : public engine::Component {
public:
    // Held by value, because the tests read contacts and velocities long after the callback has
    // returned.
    std::vector<Collision> hits;
    std::vector<Collider*> entries;
    std::function<void(Recorder&)> onHit;
    void OnCollisionEnter(const Collision& c) override {
        // Stored before the hook runs, so the report is counted even when the hook throws.
        hits.push_back(c);
        if (onHit) onHit(*this);
    }
    void OnTriggerEnter(Collider& other) override { entries.push_back(&other); }
};

TEST(Contacts, AVoxelSlabOnAKinematicBodyCarriesWhatLandsOnItAndNamesItsCollider) {
    // A non-convex voxel mesh has faces along all three axes, each axis's merged faces a tree of its
    // own, under the kinematic body's own compound: contacts and rays still name the slab's collider.
    PhysicsHarness h;
    std::vector<glm::ivec3> cells;
    // Five by five cells centred on the origin: the slab spans -2.5 to 2.5 in x and z.
    for (int x = -2; x <= 2; ++x)
        for (int z = -2; z <= 2; ++z) cells.push_back({x, 0, z});
    auto& slab = h.Create("Slab");
    // A voxel reaches 0.5 above its cell's centre, so at y = -0.5 the slab's top lies at 0 and a
    // ball of radius 0.5 rests with its centre at 0.5.
    slab.transform().SetPosition({0, -0.5f, 0});
    auto& slabCollider = slab.AddComponent<engine::MeshCollider>();
    slabCollider.SetSharedMesh(physics_test::VoxelMesh(cells));
    auto& lift = slab.AddComponent<Rigidbody>();
    lift.SetIsKinematic(true);
    auto& onSlab = slab.AddComponent<Recorder>();
    // Off the slab's centre in x and z, with 0.5 to fall before it touches.
    auto& ball = h.Ball("Ball", {0.3f, 1.0f, -0.2f}, 0.5f, 1.0f);
    auto& onBall = ball.AddComponent<Recorder>();
    h.Step(60);
    // Must stop the test here when it fails, since the lines below index the first hit.
    ASSERT_EQ(onBall.hits.size(), 1u);
    EXPECT_EQ(onBall.hits[0].collider, &slabCollider);
    EXPECT_EQ(onSlab.hits.size(), 1u);
    EXPECT_NEAR(onBall.hits[0].GetContact(0).normal.y, 1.0f, 0.01f);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f) << "rests on the slab's top";
    EXPECT_NEAR(ball.transform().position().x, 0.3f, 0.01f) << "and is not kicked aside";
    // The body lifts the slab by a metre: the ball rides up with it, rays meet the new top.
    for (int i = 1; i <= 50; ++i) {
        // Small moves with a step after each: 50 times 0.02 takes the slab from -0.5 to 0.5, its
        // top to 1.0 and the resting ball's centre to 1.5.
        slab.transform().SetPosition({0, -0.5f + 0.02f * i, 0});
        h.Step(1);
    }
    h.Step(30);
    EXPECT_NEAR(ball.transform().position().y, 1.5f, 0.03f);
    engine::RaycastHit hit;
    // x = z = 2 falls in the slab's corner cell (1.5 to 2.5), well away from the ball near x =
    // 0.3, so the ray meets the slab itself.
    ASSERT_TRUE(engine::Physics::Raycast({{2.0f, 5.0f, 2.0f}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.collider, &slabCollider);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
}

TEST(Contacts, CollisionEnterFiresOncePerBeginningOnBothPartiesWithTheImpactSpeed) {
    PhysicsHarness h;
    auto& floor = h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& onFloor = floor.AddComponent<Recorder>();
    // Dropped from 1.25 above contact: it arrives at about sqrt(2 g 1.25) = 4.95 m/s.
    auto& ball = h.Ball("Ball", {0, 1.75f, 0}, 0.5f, 2.0f);
    auto& onBall = ball.AddComponent<Recorder>();
    // Long enough to land and then lie still, so a count of one also shows that a lasting contact
    // is not reported again.
    h.Step(120);
    ASSERT_EQ(onBall.hits.size(), 1u);
    ASSERT_EQ(onFloor.hits.size(), 1u);
    const Collision& seenByBall = onBall.hits[0];
    EXPECT_EQ(seenByBall.collider, floor.GetComponent<Collider>());
    EXPECT_EQ(seenByBall.gameObject, &floor);
    // The floor was given no body, so the ball sees null here, while the floor's own report names
    // the ball's body.
    EXPECT_EQ(seenByBall.rigidbody, nullptr);
    EXPECT_NEAR(glm::length(seenByBall.relativeVelocity), 4.95f, 0.3f);
    EXPECT_LT(seenByBall.relativeVelocity.y, 0.0f); // the ball was moving down onto the floor
    ASSERT_GE(seenByBall.contactCount(), 1);
    EXPECT_NEAR(seenByBall.GetContact(0).point.y, 0.0f, 0.1f);
    EXPECT_NEAR(seenByBall.GetContact(0).normal.y, 1.0f, 0.01f); // from the floor towards the ball
    const Collision& seenByFloor = onFloor.hits[0];
    EXPECT_EQ(seenByFloor.rigidbody, ball.GetComponent<Rigidbody>());
    // The normal points towards whoever receives the report, so the two parties see opposite
    // signs.
    EXPECT_NEAR(seenByFloor.GetContact(0).normal.y, -1.0f, 0.01f);
    EXPECT_NEAR(glm::length(seenByFloor.relativeVelocity), glm::length(seenByBall.relativeVelocity), 1e-4f);

    // Lifted and dropped again: a new beginning.
    ball.transform().SetPosition({0, 1.0f, 0});
    // At y = 1 the ball hangs 0.5 clear of the floor, which ends the old contact before the new
    // fall.
    h.Step(60);
    EXPECT_EQ(onBall.hits.size(), 2u);
    EXPECT_EQ(onFloor.hits.size(), 2u);
}

TEST(Contacts, TriggerEnterFiresOncePerEntryOnBothParties) {
    PhysicsHarness h;
    auto& zone = h.Box("Goal", {0, 0, 0}, {4, 1, 4});
    // Set before the first step, so the zone is already a trigger when the ball arrives.
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    auto& onZone = zone.AddComponent<Recorder>();
    auto& ball = h.Ball("Ball", {0, 3, 0}, 0.25f, 1.0f);
    auto& onBall = ball.AddComponent<Recorder>();
    h.Step(60); // falls straight through the zone
    // The zone's underside is at -0.5; being below -1 shows that nothing held the ball up.
    EXPECT_LT(ball.transform().position().y, -1.0f);
    ASSERT_EQ(onZone.entries.size(), 1u);
    EXPECT_EQ(onZone.entries[0], ball.GetComponent<Collider>());
    ASSERT_EQ(onBall.entries.size(), 1u);
    EXPECT_EQ(onBall.entries[0], zone.GetComponent<Collider>());
    EXPECT_TRUE(onBall.hits.empty()); // a trigger never collides
    ball.transform().SetPosition({0, 3, 0});
    // The ball is still falling at this point, so its speed is cleared to make the second fall
    // start from rest like the first.
    ball.GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    h.Step(60);
    EXPECT_EQ(onZone.entries.size(), 2u);
}

TEST(Contacts, AChildColliderReportsToItsObjectAndToItsBodysObject) {
    PhysicsHarness h;
    h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& root = h.Create("Structure");
    root.transform().SetPosition({0, 1, 0});
    root.AddComponent<Rigidbody>();
    // This object has no collider of its own; its report can come only through the body that the
    // child's collider belongs to.
    auto& onRoot = root.AddComponent<Recorder>();
    auto& part = h.Create("Part");
    part.transform().SetParent(&root.transform(), false);
    part.AddComponent<engine::BoxCollider>();
    auto& onPart = part.AddComponent<Recorder>();
    h.Step(60);
    EXPECT_EQ(onPart.hits.size(), 1u);
    EXPECT_EQ(onRoot.hits.size(), 1u);
}

struct CallbackCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<void(PhysicsHarness&, Recorder&, engine::GameObject& other)> action;
};

class CallbackChangeTest : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(CallbackChangeTest, ChangingTheWorldInsideACallbackIsSafe) {
    PhysicsHarness h;
    auto& floor = h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor.AddComponent<Recorder>(); // hears the same contact after the action
    // Refs instead of plain pointers, because some actions destroy the ball and the final loop has
    // to notice.
    std::vector<engine::Ref<engine::GameObject>> balls;
    // Centres 2 apart with radius 0.5, so the balls land side by side without touching each other.
    for (int i = 0; i < 3; ++i) balls.emplace_back(&h.Ball("Ball", {i * 2.0f, 1, 0}, 0.5f, 1.0f));
    for (auto& ball : balls) {
        auto& rec = ball->AddComponent<Recorder>();
        rec.onHit = [&h, &floor, action = GetParam().action](Recorder& self) { action(h, self, floor); };
    }
    h.Step(90);
    // The world goes on stepping; every surviving ball rests on whatever is left.
    for (auto& ball : balls) {
        if (ball) {
            // Finite is all that can be asked of every action: a ball that lost its collider or
            // its floor keeps falling.
            EXPECT_TRUE(std::isfinite(ball->transform().position().y));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, CallbackChangeTest,
    ::testing::Values(
        CallbackCase{"DestroySelf", [](PhysicsHarness&, Recorder& self,
                                       engine::GameObject&) { engine::Destroy(&self.gameObject()); }},
        CallbackCase{"DestroyOtherNow",
                     [](PhysicsHarness& h, Recorder&, engine::GameObject& other) {
                         // All three balls drop from the same height, so a later callback may find
                         // the floor already destroyed by an earlier one.
                         if (other.IsAlive()) h.world().DestroyNow(other);
                     }},
        CallbackCase{"DestroyOwnColliderNow",
                     [](PhysicsHarness& h, Recorder& self, engine::GameObject&) {
                         if (auto* c = self.GetComponent<Collider>()) h.world().DestroyNow(*c);
                     }},
        CallbackCase{"Deactivate", [](PhysicsHarness&, Recorder& self,
                                      engine::GameObject&) { self.gameObject().SetActive(false); }},
        CallbackCase{"SpawnBody",
                     [](PhysicsHarness& h, Recorder& self, engine::GameObject&) {
                         // The debris appears right above the ball, so landing on it can run this
                         // hook again and spawn another piece.
                         auto& debris = h.Box("Debris", self.transform().position() + glm::vec3(0, 2, 0),
                                              {0.5f, 0.5f, 0.5f}, 1.0f);
                         // An impulse of 2 on a mass of 1 adds 2 m/s upwards, applied to a body
                         // created within the same callback.
                         debris.GetComponent<Rigidbody>()->AddForce({0, 2, 0}, engine::ForceMode::Impulse);
                     }},
        CallbackCase{"TurnKinematicAndTrigger",
                     [](PhysicsHarness&, Recorder& self, engine::GameObject&) {
                         self.GetComponent<Rigidbody>()->SetIsKinematic(true);
                         self.GetComponent<Collider>()->SetIsTrigger(true);
                     }},
        CallbackCase{"Throw", [](PhysicsHarness&, Recorder&,
                                 engine::GameObject&) { throw std::runtime_error("boom"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Contacts, AnExceptionInACallbackIsLoggedAndTheOtherPartyStillHearsIt) {
    PhysicsHarness h;
    auto& floor = h.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& onFloor = floor.AddComponent<Recorder>();
    auto& ball = h.Ball("Ball", {0, 1, 0}, 0.5f, 1.0f);
    ball.AddComponent<Recorder>().onHit = [](Recorder&) { throw std::runtime_error("boom"); };
    h.Step(60);
    // The logged text joins the callback's name with the exception's message.
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "OnCollisionEnter failed: boom"));
    EXPECT_EQ(onFloor.hits.size(), 1u);
}

} // namespace
