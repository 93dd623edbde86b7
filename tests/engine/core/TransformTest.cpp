/*
 * Checks how transforms combine through parents, what reparenting preserves, and how moves and
 * turns differ between an object's own space and the world's. Objects are created in a harness
 * world and placed with simple numbers, such as quarter turns, so that the expected positions can
 * be worked out by hand. The last test finds objects by their path through the hierarchy.
 */
#include "engine/core/Transform.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

namespace Quat = engine::Quat;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    // The axes are compared one by one with an absolute tolerance, so a failure shows which axis
    // is off. It is reported at these lines, not at the caller's.
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, WorldPlacementComposesThroughParents) {
    testing_support::EngineHarness h;
    auto& parent = h.Create("p");
    auto& child = h.Create("c");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    parent.transform().SetLocalScale({2, 2, 2});
    // Passing false keeps the child's local values, so it takes on the parent's turn and scale
    // instead of staying where it was in the world.
    child.transform().SetParent(&parent.transform(), false);
    child.transform().SetLocalPosition({1, 0, 0});
    // +X turned 90° about Y points to -Z; scaled by 2.
    ExpectNear(child.transform().position(), {10, 0, -2});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    // The way back undoes the steps in reverse: subtracting the parent's position gives (0, 0,
    // -2), turning back gives (2, 0, 0), and dividing by the scale of 2 gives (1, 0, 0).
    ExpectNear(parent.transform().InverseTransformPoint(child.transform().position()), {1, 0, 0});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});
    parent.transform().SetPosition({0, 5, 0});
    ExpectNear(child.transform().position(), {0, 5, -2}); // children follow a moved parent
}

TEST(TransformTest, ReparentingKeepsWorldPlacementOrLocalValues) {
    testing_support::EngineHarness h;
    auto& parent = h.Create("p");
    parent.transform().SetPosition({3, 4, 5});
    parent.transform().SetRotation(Quat::Euler(30, 60, 0));
    auto& keep = h.Create("keep");
    keep.transform().SetPosition({1, 2, 3});
    // Without the second argument the world placement is kept, so the local values are recomputed
    // against the turned parent, and again when the object is detached.
    keep.transform().SetParent(&parent.transform());
    ExpectNear(keep.transform().position(), {1, 2, 3});
    keep.transform().SetParent(nullptr);
    ExpectNear(keep.transform().position(), {1, 2, 3});
    ExpectNear(keep.transform().rotation() * Vector3(0, 0, 1), {0, 0, 1});

    auto& local = h.Create("local");
    local.transform().SetPosition({1, 0, 0});
    local.transform().SetParent(&parent.transform(), false);
    ExpectNear(local.transform().localPosition(), {1, 0, 0});
    // The local position stays (1, 0, 0), so the world position becomes wherever the parent maps
    // that point.
    ExpectNear(local.transform().position(), parent.transform().TransformPoint({1, 0, 0}));
}

TEST(TransformTest, ParentingUnderOwnChildIsRefused) {
    testing_support::EngineHarness h;
    auto& a = h.Create("a");
    auto& b = h.Create("b");
    b.transform().SetParent(&a.transform());
    // Accepting this would make a and b each other's ancestors, and a walk up the parents would
    // never end. The call changes nothing and logs one error.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 1);
}

TEST(TransformTest, RotateAndTranslateInSelfAndWorldSpace) {
    testing_support::EngineHarness h;
    auto& t = h.Create().transform();
    t.SetRotation(Quat::Euler(0, 90, 0)); // forward is now +X
    // Without a space argument the move follows the object's own axes; the same vector in world
    // space moves it along world Z.
    t.Translate({0, 0, 2});               // along its own forward
    ExpectNear(t.position(), {2, 0, 0});
    t.Translate({0, 0, 2}, engine::Space::World);
    ExpectNear(t.position(), {2, 0, 2});

    // The orientation is reset before each turn, so the two spaces are compared from the same
    // starting point.
    t.SetRotation(Quat::Euler(0, 90, 0));
    t.Rotate({90, 0, 0},
             engine::Space::Self); // pitch about its own right (+X world → world -Z axis after yaw)
    ExpectNear(t.forward(), {0, -1, 0});
    t.SetRotation(Quat::Euler(0, 90, 0));
    t.Rotate({90, 0, 0}, engine::Space::World); // about world X: forward +X is unchanged
    ExpectNear(t.forward(), {1, 0, 0});
    // Right equals up cross forward, in that order; swapping the operands would give left.
    ExpectNear(t.right(), glm::cross(t.up(), t.forward()));
}

TEST(TransformTest, FindByPathAndChildren) {
    testing_support::EngineHarness h;
    auto& canvas = h.Create("Canvas");
    auto& win = h.Create("WinImage");
    win.transform().SetParent(&canvas.transform());
    EXPECT_EQ(h.world().ActiveScene().FindByPath("Canvas/WinImage"), &win);
    EXPECT_EQ(h.world().ActiveScene().FindByPath("Canvas/Missing"), nullptr);
    EXPECT_EQ(canvas.transform().childCount(), 1);
    // The global lookup accepts the same slash-separated path as the scene's, not just a bare
    // name.
    EXPECT_EQ(engine::GameObject::Find("Canvas/WinImage"), &win);
}

} // namespace
