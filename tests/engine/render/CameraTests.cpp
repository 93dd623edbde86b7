// Camera conversions between world, screen and viewport, with the null backend (no GPU needed).
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderService.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

namespace Quat = engine::Quat;
using engine::Vector3;

class RenderCamera : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with a fresh world and one tagged camera. The
    // picture is twice as high as wide, which would show up swapped sizes, and the camera is
    // turned about all three axes, so that no conversion can pass by ignoring the rotation.
    void SetUp() override {
        engine::RenderOptions options;
        options.backend = engine::RenderBackend::Null;
        options.width = 300;
        options.height = 600;
        h.world().AddService(engine::CreateRenderService(options));
        auto& go = h.Create("Cam");
        go.tag = "MainCamera";
        go.transform().SetPosition({1, 2, -8});
        go.transform().SetRotation(Quat::Euler(20, -35, 10));
        cam = &go.AddComponent<engine::Camera>();
    }
    testing_support::EngineHarness h;
    // Points at the component inside the world of `h`; the fixture does not own it.
    engine::Camera* cam = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(RenderCamera, SizeComesFromTheNullBackendOptions) {
    EXPECT_FALSE(engine::RenderService::Current()->HasGpu());
    EXPECT_EQ(cam->pixelWidth(), 300);
    EXPECT_EQ(cam->pixelHeight(), 600);
    EXPECT_EQ(engine::Camera::main(), cam);
}

// The tag and the enabled state are taken away one at a time, so each is shown to be needed. The
// second camera then wins although the first, disabled one still carries the same tag.
TEST_F(RenderCamera, MainCameraNeedsTheTagAndAnEnabledCamera) {
    cam->gameObject().tag = "Untagged";
    EXPECT_EQ(engine::Camera::main(), nullptr);
    cam->gameObject().tag = "MainCamera";
    cam->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    auto& second = h.Create("Second");
    second.tag = "MainCamera";
    auto& other = second.AddComponent<engine::Camera>();
    EXPECT_EQ(engine::Camera::main(), &other);
}

TEST_F(RenderCamera, WorldScreenWorldRoundTrips) {
    const Vector3 points[] = {{0, 0, 0}, {3, -1, 4}, {-2, 5, 10}, {1, 2, 30}};
    for (Vector3 p : points) {
        Vector3 s = cam->WorldToScreenPoint(p);
        // The forward vector has length one, so the dot product is the distance along the viewing
        // axis, not the straight distance to the point.
        float depth = glm::dot(p - cam->transform().position(), cam->transform().forward());
        EXPECT_NEAR(s.z, depth, 1e-3f) << "z is the depth in front of the camera";
        // The way back is only possible because z carries the depth; x and y alone would describe
        // a whole ray.
        ExpectNear(cam->ScreenToWorldPoint(s), p);
        Vector3 v = cam->WorldToViewportPoint(p);
        ExpectNear(cam->ViewportToWorldPoint(v), p);
        // Crosses directly between the two picture spaces, so both pairs of conversions must agree
        // with each other and not only with their own inverse.
        ExpectNear(cam->ViewportToScreenPoint(v), s);
        ExpectNear(cam->ScreenToViewportPoint(s), v);
    }
}

TEST_F(RenderCamera, ScreenAxesFollowTheCameraAndOriginIsBottomLeft) {
    cam->transform().SetPosition({0, 0, 0});
    cam->transform().SetRotation(Quat::identity); // looks along +Z
    // A point on the viewing axis lands in the middle of the picture, 300 / 2 and 600 / 2.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {150, 300, 5});
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 5}).y, 300.0f) << "up is up";
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 5}).x, 150.0f)
        << "the camera's right (+X) is the screen's right";
    // Asks the transform for its right instead of assuming +X, which ties the screen's direction
    // to the camera's own axes.
    EXPECT_GT(cam->WorldToScreenPoint(cam->transform().right() + Vector3(0, 0, 5)).x, 150.0f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.0f) << "behind the camera";
    // The top edge of the picture at depth d is d·tan(fov/2) above the axis.
    Vector3 top = cam->ScreenToWorldPoint({150, 600, 10});
    // Here the vertical field of view is 60 degrees, so half of it gives 10 * tan(30°), about
    // 5.77.
    EXPECT_NEAR(top.y, 10.0f * std::tan(glm::radians(30.0f)), 1e-3f);
}

TEST_F(RenderCamera, ScreenRayPassesThroughTheWorldPointsUnderIt) {
    for (Vector3 s : {Vector3(10, 20, 0), Vector3(150, 300, 0), Vector3(290, 590, 0)}) {
        engine::Ray ray = cam->ScreenPointToRay(s);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        for (float depth : {2.0f, 15.0f}) {
            Vector3 p = cam->ScreenToWorldPoint({s.x, s.y, depth});
            Vector3 toP = p - ray.origin;
            // With a direction of length one, the length of the cross product is the distance of
            // the point from the ray's line.
            EXPECT_NEAR(glm::length(glm::cross(toP, ray.direction)), 0.0f, 1e-3f);
            // Away from the picture's centre the distance along the ray is greater than the depth,
            // so it is measured from the ray's origin and not taken from `depth`. The tolerance is
            // wider because x and y are compared in pixels.
            ExpectNear(cam->WorldToScreenPoint(ray.GetPoint(glm::length(toP))), {s.x, s.y, depth}, 2e-2f);
        }
    }
}

} // namespace
