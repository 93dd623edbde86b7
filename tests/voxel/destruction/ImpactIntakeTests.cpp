/*
 * Follows an impact from the contact to the start of a destruction run. A VoxelCollider turns a
 * collision into a strength, looks for a voxel object on or around the touched object and reports
 * to it, and the voxel object then decides whether a run begins. Most tests hand in contacts made
 * by hand, so speed and point are exact and no physics is needed; the last one lets a real piece
 * fall. DestructionCount right after a report tells whether it was accepted, because an accepted
 * run stays open for at least a frame while delayRecalculation is on.
 */
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/voxel/destruction/DestructionFixture.h"
#include "voxel/destruction/VoxelCollider.h"

namespace {

using Trelvik::VoxelObject;
using Type = Trelvik::VoxelObject::DestructionType;

class ImpactIntakeTest : public testing_support::DestructionFixture {
protected:
    /// A contact with `other` at speed `speed`, carrying one contact point at `point` unless `noPoint`.
    static engine::Collision Contact(engine::GameObject& other, float speed, glm::vec3 point, bool noPoint = false) {
        engine::Collision c;
        c.gameObject = &other;
        // Null when the touched object has no body of its own. It is looked up at the call, so a
        // body added later shows up only in a contact made after that.
        c.rigidbody = other.GetComponent<engine::Rigidbody>();
        c.relativeVelocity = {0.0f, -speed, 0.0f};
        if (!noPoint) c.contacts.push_back({point, {0, 1, 0}});
        return c;
    }
};

// A refused report differs from an ignored one: it is still logged before the gate turns it away.
// That is why the message is expected once in all four cases.
TEST_F(ImpactIntakeTest, TheGateIsStrictlyAboveMinCollisionMag) {
    struct Case {
        float strength;
        int runs;
    };
    // minCollisionMag 0.35: equal is refused, the next float up starts exactly one run.
    const Case cases[] = {{0.35f, 0}, {std::nextafter(0.35f, 1.0f), 1}, {0.2f, 0}, {2.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        auto& vo = Place(Type::PassiveVoxelRemoval);
        vo.debug = true;
        Build();
        h.log.Clear();
        vo.AddDestruction(c.strength, World(vo, {4, 4, 8}), {0, 1, 0});
        EXPECT_EQ(vo.DestructionCount(), c.runs) << "a run waits one frame with delayRecalculation";
        EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "Destruction entering with strength: "), 1)
            << "every report reaching the gate is logged";
        h.Step(3);
        // Cells may be missing exactly when a run was started, so both directions are checked at
        // once.
        EXPECT_EQ(vo.ActiveCellCount() < 512, c.runs == 1);
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
}

// All three ways in are tried: with the object's own limit, with a limit given by the caller, and
// through a collision. Here the report ends before the log, unlike one that is merely too weak.
TEST_F(ImpactIntakeTest, AnIndestructibleObjectIgnoresEveryReport) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.destructible = false;
    vo.debug = true;
    Build();
    auto& rock = h.Create("Rock");
    h.log.Clear();
    vo.AddDestruction(5.0f, World(vo, {4, 4, 8}), {0, 1, 0});
    vo.AddDestruction(5.0f, World(vo, {4, 4, 8}), {0, 1, 0}, 3.0f);
    vo.OnVoxelCollision(Contact(rock, 5.0f, World(vo, {4, 4, 8})), 1.0f);
    EXPECT_EQ(vo.DestructionCount(), 0);
    EXPECT_FALSE(h.log.Contains(engine::LogLevel::Info, "Destruction entering"));
    h.Step(3);
    EXPECT_EQ(vo.ActiveCellCount(), 512);
}

TEST_F(ImpactIntakeTest, TheLimitMinusOneIsTheObjectsOwnAnyOtherNegativeReachesNothing) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.delayRecalculation = false;
    vo.debug = true;
    // The strength of 1 would pay for far more than 6 cells, so the reach is what ends the
    // removal. Cell (4, 4, 7) lies on the face z = 7 and has no neighbour above it.
    vo.destructionGS->maxVoxelDistance = 1.0f; // the cell under the point and its 5 face neighbours
    Build();
    h.log.Clear();
    vo.AddDestruction(1.0f, World(vo, {4, 4, 7}), {0, 1, 0}, -1.0f);
    EXPECT_EQ(vo.ActiveCellCount(), 512 - 6);
    // The cell (1, 1, 1) is active and at distance 0, yet a limit of -2 must not find it.
    vo.AddDestruction(1.0f, World(vo, {1, 1, 1}), {0, 1, 0}, -2.0f);
    EXPECT_EQ(vo.ActiveCellCount(), 512 - 6);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "overrideMax: -2"));
}

TEST_F(ImpactIntakeTest, TheRelayIsAddedAtBuildWithTheObjectsScale) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.addVoxelCollider = true;
    // Both fields are set before Build, since the relay is created there and takes the scale over.
    vo.collisionScale = 2.5f;
    Build();
    auto* relay = vo.MeshFiler()->gameObject().GetComponent<Trelvik::VoxelCollider>();
    ASSERT_TRUE(relay);
    EXPECT_FLOAT_EQ(relay->collisionScale, 2.5f);
    auto& plain = Place(Type::PassiveVoxelRemoval);
    Build();
    EXPECT_FALSE(plain.MeshFiler()->gameObject().GetComponent<Trelvik::VoxelCollider>());
}

// No step is taken between the contacts, so the target's first run stays open and its count can
// show whether a later contact added another.
TEST_F(ImpactIntakeTest, TheRelayDamagesTheVoxelObjectItTouches) {
    auto& target = Place(Type::PassiveVoxelRemoval);
    target.debug = true;
    Build();
    auto& relayObject = h.Create("Hammer");
    auto& relay = relayObject.AddComponent<Trelvik::VoxelCollider>();
    relay.collisionScale = 2.0f;
    engine::GameObject& targetMesh = target.MeshFiler()->gameObject();
    const glm::vec3 hit = World(target, {4, 4, 8});

    h.log.Clear();
    relay.OnCollisionEnter(Contact(targetMesh, 0.5f, hit)); // found on the parent: strength 0.5 x 2
    EXPECT_EQ(target.DestructionCount(), 1);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "Destruction entering with strength: 1,"));

    relay.OnCollisionEnter(Contact(targetMesh, 3.0f, hit, true)); // no contact point: no report
    EXPECT_EQ(target.DestructionCount(), 1);

    // The relay looks down too: the voxel object sits on a child of the touched object.
    auto& holder = h.Create("Holder");
    auto& child = h.Create("Child");
    child.transform().SetParent(&holder.transform(), false);
    auto& nested = child.AddComponent<VoxelObject>();
    // The nested object has no mesh or model and is set up by hand, which is enough for it to take
    // a report and count a run.
    nested.buildObject = false;
    nested.destructible = true;
    nested.destructionType = Type::PassiveVoxelRemoval;
    relay.OnCollisionEnter(Contact(holder, 3.0f, hit));
    EXPECT_EQ(nested.DestructionCount(), 1);

    auto& stranger = h.Create("Stranger");
    relay.OnCollisionEnter(Contact(stranger, 3.0f, hit)); // no voxel object anywhere: nothing
    h.Step(3);
    EXPECT_EQ(target.DestructionCount(), 0);
}

// Three contacts go from no body, over a body without a parent, to a body on the mesh whose parent
// is the voxel object. Just the last may start a run.
TEST_F(ImpactIntakeTest, OnlyDetectRbWantsABodyWhoseParentIsTheVoxelObject) {
    auto& target = Place(Type::PassiveVoxelRemoval);
    Build();
    auto& relay = h.Create("Hammer").AddComponent<Trelvik::VoxelCollider>();
    relay.onlyDetectRb = true;
    engine::GameObject& targetMesh = target.MeshFiler()->gameObject();
    const glm::vec3 hit = World(target, {4, 4, 8});

    relay.OnCollisionEnter(Contact(targetMesh, 3.0f, hit)); // static mesh: no body
    EXPECT_EQ(target.DestructionCount(), 0);
    auto& loose = h.Create("Loose");
    loose.AddComponent<engine::BoxCollider>();
    loose.AddComponent<engine::Rigidbody>();
    relay.OnCollisionEnter(Contact(loose, 3.0f, hit)); // a body without a parent
    EXPECT_EQ(target.DestructionCount(), 0);

    // The body is added to the same mesh object that was refused above, so the body is the only
    // difference. A kinematic one is enough.
    targetMesh.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    relay.OnCollisionEnter(Contact(targetMesh, 3.0f, hit));
    EXPECT_EQ(target.DestructionCount(), 1);
}

// The whole path with real physics: the stone is built, falls and hits the block, and its own
// relay sends the report. It starts at z = 12 over a block whose top cells lie at 7, and 120
// frames bound the fall.
TEST_F(ImpactIntakeTest, AFallingPieceDamagesWhatItLandsOn) {
    auto& ground = Place(Type::PassiveVoxelRemoval);
    ground.destructionGS->collisionStrength = 5.0f;
    Build();
    auto& stone = h.Create("Stone");
    stone.transform().SetPosition(World(ground, {4, 4, 12}));
    auto& falling = stone.AddComponent<VoxelObject>();
    falling.path = "models/one.vox";
    falling.startWithPhysics = true;
    falling.addVoxelCollider = true;
    ASSERT_TRUE(h.StepUntil([&] { return ground.ActiveCellCount() < 512; }, 120))
        << "the stone's relay reported its landing to the block";
    EXPECT_EQ(falling.ActiveCellCount(), 1) << "the stone is not destructible and not hit by itself";
}

} // namespace
