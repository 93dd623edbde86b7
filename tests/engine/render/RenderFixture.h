#pragma once
// A world with an offscreen renderer (small picture, so the CPU rasteriser is quick), the UI and
// input services, and the packed assets mounted. Tests skip when no GL context can be made.
//
//   TEST_F(OffscreenTest, Something) {
//       REQUIRE_GPU();
//       AddCamera({0, 0, -5});
//       h.Step();
//       EXPECT_EQ(Pixel(64, 64), sky);
//   }
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputService.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderService.h"
#include "engine/render/UnitCube.h"
#include "engine/ui/UiService.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace render_testing {

using Rgba = std::array<int, 4>;

/// Mounts the packed assets named by DEMOLITION_ASSETS (set by the test runner); false when absent.
inline bool MountTestAssets() {
    const char* zip = std::getenv("DEMOLITION_ASSETS");
    if (!zip) return false;
    try {
        engine::Assets::Mount(zip);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

class OffscreenTest : public ::testing::Test {
protected:
    static constexpr int W = 128;
    static constexpr int H = 128;

    void SetUp() override {
        engine::RenderOptions options;
        options.backend = engine::RenderBackend::Offscreen;
        options.width = W;
        options.height = H;
        options.shadowMapSize = 1024;
        auto service = engine::CreateRenderService(options);
        render = service.get();
        h.world().AddService(std::move(service));
        h.world().AddService(std::make_unique<engine::InputService>());
        h.world().AddService(std::make_unique<engine::UiService>());
        assetsMounted = MountTestAssets();
    }

    bool HasGpu() const { return render && render->HasGpu(); }

    engine::Camera& AddCamera(engine::Vector3 position,
                              engine::Quaternion rotation = engine::Quat::identity) {
        auto& go = h.Create("Main Camera");
        go.tag = "MainCamera";
        go.transform().SetPosition(position);
        go.transform().SetRotation(rotation);
        auto& cam = go.AddComponent<engine::Camera>();
        cam.backgroundColor = sky;
        return cam;
    }

    engine::GameObject& AddCube(engine::Vector3 position, engine::Vector3 scale,
                                std::shared_ptr<engine::Material> material) {
        auto& go = h.Create("Cube");
        go.transform().SetPosition(position);
        go.transform().SetLocalScale(scale);
        go.AddComponent<engine::MeshFilter>().sharedMesh = engine::CreateUnitCubeMesh();
        go.AddComponent<engine::MeshRenderer>().material = std::move(material);
        return go;
    }

    /// The pixel at (x, y), origin bottom left, of the last finished frame.
    Rgba Pixel(int x, int y) {
        if (pixels.empty()) pixels = render->ReadPixels();
        const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    /// Steps one frame and forgets the pixels read before.
    void Frame(int n = 1) {
        h.Step(n);
        pixels.clear();
    }
    bool IsSky(const Rgba& p) const {
        return std::abs(p[0] - skyBytes[0]) <= 2 && std::abs(p[1] - skyBytes[1]) <= 2 &&
               std::abs(p[2] - skyBytes[2]) <= 2;
    }

    testing_support::EngineHarness h;
    engine::RenderService* render = nullptr;
    bool assetsMounted = false;
    engine::Color sky{0.2f, 0.4f, 0.8f, 1.0f};
    Rgba skyBytes{51, 102, 204, 255};
    std::vector<std::uint8_t> pixels;
};

} // namespace render_testing

#define REQUIRE_GPU()                                                                                        \
    do {                                                                                                     \
        if (!HasGpu()) GTEST_SKIP() << "No GL context could be created on this machine (offscreen EGL)";     \
    } while (0)
