// The kit's first-person weapon: strikes on a held pointer, the throw and the return, the sway.
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/demo/Demo_Weapon.h"
#include "game/demo/Movement.h"
#include "tests/game/VoxelStructureFixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

using engine::Vector3;

// The weapon hangs under the camera, so its local position is its place in the view, and the blade
// hangs under the weapon, so hiding the weapon has to cover a child's renderer too.
class DemoWeapon : public game_test::VoxelStructureFixture {
protected:
    void SetUp() override {
        // This override replaces the fixture's own SetUp, so that one has to be called, and called
        // before its helpers are used.
        VoxelStructureFixture::SetUp();
        // Gravity is off in the thrown copy, so its speed along z can be compared with the
        // throwing force directly.
        Prefab("prefabs/Thrown.json", R"({"name": "Thrown", "components": [
            {"type": "engine::BoxCollider"}, {"type": "engine::Rigidbody", "useGravity": false}]})");
        // The camera looks along +z at the block's front face (z = -3) from z = -6.
        h.camera().transform().SetPosition({0, 3, -6});
        auto& hand = h.Create("Weapon");
        hand.transform().SetParent(&h.camera().transform());
        hand.transform().SetLocalPosition({0.3f, -0.3f, 0.6f});
        hand.AddComponent<engine::MeshFilter>();
        hand.AddComponent<engine::MeshRenderer>();
        auto& blade = h.Create("Blade");
        blade.transform().SetParent(&hand.transform());
        blade.AddComponent<engine::MeshRenderer>();
        animator = &hand.AddComponent<engine::Animator>();
        weapon = &hand.AddComponent<Trelvik::Demo_Weapon>();
        weapon->mainCamera = h.camera();
        weapon->fireCycle = 0.5f;
        weapon->hitStrength = 2.0f;
        // From the camera at z = -6 the sphere's centre lies at -6 + 2.8 = -3.2. With a radius of
        // 0.5 it reaches z = -2.7, past the face at -3.
        weapon->hitOffset = 2.8f; // the strike's sphere reaches 0.3 into the face
        weapon->hitRadius = 0.5f;
        weapon->throwingObject = engine::PrefabRef("prefabs/Thrown.json");
        weapon->throwingForce = 12.0f;
    }
    // Counts the renderers of the weapon and its blade that are in the given state.
    // Renderers(true) == 0 therefore means both are hidden, and Renderers(false) == 0 that both
    // are shown.
    int Renderers(bool enabled) const {
        int n = 0;
        for (auto* r : weapon->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
            n += r->enabled() == enabled;
        return n;
    }

    engine::Animator* animator = nullptr;
    Trelvik::Demo_Weapon* weapon = nullptr;
};

// With a cycle of 0.5 s the strikes fall at about 0.5, 1.0, 1.5 and 2.0 s, so 2.05 s of holding
// gives four. Stepping to just before and just after a strike keeps the counts clear of frame
// rounding.
TEST_F(DemoWeapon, AHeldPointerStrikesOncePerCycleFromOneCycleAfterStart) {
    Tower(1e9f); // every strike reported, none carves the face away
    h.Press(h.Centre());
    h.StepSeconds(0.45f);
    EXPECT_EQ(animator->TriggerCount("Hit"), 0) << "the first strike waits one cycle";
    h.StepSeconds(0.1f);
    EXPECT_EQ(animator->TriggerCount("Hit"), 1);
    h.StepSeconds(1.5f); // 2.05 s in all
    EXPECT_EQ(animator->TriggerCount("Hit"), 4);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "Destruction entering with strength: 2, point: (0.00, 3.00, -3.20), "
                                                  "normal: (-0.00, -0.00, -1.00), overrideMax: -1"),
              4)
        << "each strike hits the block in front of the camera, against the view, with the object's own limit";
    h.Release(h.Centre());
    h.StepSeconds(1.0f);
    EXPECT_EQ(animator->TriggerCount("Hit"), 4) << "no strikes without the pointer";
}

// No tower is built here, so the swing is triggered as usual but no destruction call follows.
TEST_F(DemoWeapon, AStrikeOnEmptySpaceOnlySwings) {
    h.Press(h.Centre());
    h.StepSeconds(0.55f);
    EXPECT_EQ(animator->TriggerCount("Hit"), 1);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "Destruction entering"), 0);
}

TEST_F(DemoWeapon, AThrownWeaponFliesAndIsBackInTheHandThreeSecondsLater) {
    h.Step();
    // Button 1 throws, while the default button 0 strikes.
    h.Press(h.Centre(), 1);
    h.Step();
    EXPECT_FALSE(weapon->InHand());
    EXPECT_EQ(Renderers(true), 0) << "the hand is empty";
    engine::GameObject* thrown = engine::GameObject::Find("Thrown(Clone)");
    ASSERT_NE(thrown, nullptr);
    // The velocity is read one step after the copy appears, once physics has had a step with it.
    h.Step();
    const Vector3 v = thrown->GetComponent<engine::Rigidbody>()->velocity();
    EXPECT_NEAR(v.z, 12.0f, 1e-3f) << "along the camera's forward";

    // Thrown: neither strikes nor throws again.
    h.Release(h.Centre(), 1);
    h.Step();
    // Both buttons are pressed anew while the hand is empty, so the unchanged trigger count and
    // the single clone show that each press was ignored.
    h.Press(h.Centre());
    h.Step();
    h.Press(h.Centre(), 1);
    // Together with the few single steps since the throw this stays under 3 s; the next 0.3 s
    // passes it.
    h.StepSeconds(2.7f);
    EXPECT_EQ(animator->TriggerCount("Hit"), 0);
    EXPECT_FALSE(weapon->InHand());
    h.StepSeconds(0.3f);
    EXPECT_TRUE(weapon->InHand()) << "back 3 s after the throw";
    EXPECT_EQ(Renderers(false), 0);
    int thrownCopies = 0;
    for (auto* go : h.world().ActiveScene().RootObjects()) thrownCopies += go->GetName() == "Thrown(Clone)";
    // The copy is still in the scene after the weapon has come back, so one clone means one throw.
    EXPECT_EQ(thrownCopies, 1);
}

// At a walking speed of 4 the weapon settles 4 * 0.05 = 0.2 behind its resting z of 0.6, at 0.4.
// Smoothing spreads the way there over time, so after three frames it must still be short of 0.4.
TEST_F(DemoWeapon, TheWeaponLagsBehindTheWalkAndSettlesAtItsOffset) {
    auto& player = h.Create("Player");
    player.AddComponent<engine::Rigidbody>().SetUseGravity(false);
    auto& movement = player.AddComponent<Trelvik::Movement>();
    movement.head = h.camera().gameObject();
    movement.walkSpeed = 4.0f;
    weapon->posOffset = 0.05f;
    weapon->posSmooth = 0.1f;
    movement.walkInput = {0, 1};
    h.Step(3);
    EXPECT_NEAR(movement.RelativeVelocity().z, 4.0f, 1e-3f);
    const float restZ = 0.6f;
    EXPECT_GT(weapon->transform().localPosition().z, restZ - 0.2f);
    h.StepSeconds(2.0f);
    EXPECT_NEAR(weapon->transform().localPosition().z, restZ - 4.0f * 0.05f, 1e-3f);
    movement.walkInput = {0, 0};
    h.StepSeconds(2.0f);
    EXPECT_NEAR(weapon->transform().localPosition().z, restZ, 1e-3f);

    // The key is never released here; the harness clears the input state when it is destroyed.
    engine::Input::InjectKeyDown('d'); // the keyboard walks too: to the right
    h.Step(3);
    EXPECT_NEAR(movement.RelativeVelocity().x, 4.0f, 1e-3f);
    EXPECT_NEAR(movement.RelativeVelocity().z, 0.0f, 1e-3f);
}

} // namespace
