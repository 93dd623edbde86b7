// What reaches the screen, read back from the offscreen renderer's picture.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/PackedMesh.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderFixture.h"
#include "engine/render/RenderTestScene.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>

namespace {

using engine::Color;
using engine::Material;
namespace Quat = engine::Quat;
using engine::Vector3;
using render_testing::OffscreenTest;
using render_testing::Rgba;

/// True when the ray meets the box (slab test).
bool RayHitsBox(const engine::Ray& ray, const engine::Bounds& box) {
    // The stretch of the ray still inside every slab tested so far. Starting at 0 leaves out boxes
    // behind the origin, and 1e30 stands for no far end.
    float lo = 0.0f, hi = 1e30f;
    for (int a = 0; a < 3; ++a) {
        float inv = 1.0f / ray.direction[a];
        float t0 = (box.min()[a] - ray.origin[a]) * inv, t1 = (box.max()[a] - ray.origin[a]) * inv;
        // With a negative direction the ray meets the max plane first, so the two are put in order
        // before they narrow the stretch.
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    // The ray hits when some stretch is left over after all three axes. Touching in a single point
    // (lo == hi) counts as a hit.
    return lo <= hi;
}

class RenderPixels : public OffscreenTest {};

// Checks the picture against three other ways of finding the cube: projecting its centre to the
// screen, casting a ray through each sampled pixel against its bounds, and a physics raycast. All
// of them must agree on which side of the picture it is.
TEST_F(RenderPixels, LitCubeShowsOverSkyWhereTheCameraProjectsIt) {
    REQUIRE_GPU();
    auto& cam = AddCamera({0, 0, -6});
    // The light travels along its forward axis, here mostly +z like the camera's view, so it falls
    // on the face the camera sees.
    h.Create("Sun").AddComponent<engine::Light>().transform().SetRotation(
        Quat::LookRotation(glm::normalize(Vector3(0.3f, -0.5f, 1.0f))));
    // Off-centre along the camera's screen-right axis, so a mirrored picture would fail.
    Vector3 screenRight = cam.transform().right();
    auto& cube = AddCube(screenRight * 1.5f, Vector3(1.0f), Material::Create("Lit", {1, 0.1f, 0.1f, 1}));
    Frame();

    // The x and y are pixels counted from the bottom left, as Pixel() takes them. The z is the
    // distance in front of the camera: from z = -6 to the cube at z = 0 it is 6.
    Vector3 s = cam.WorldToScreenPoint(cube.transform().position());
    EXPECT_GT(s.x, W / 2.0f);
    EXPECT_NEAR(s.z, 6.0f, 1e-4f);
    Rgba center = Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(center[0], 120);
    EXPECT_LT(center[1], 60);
    EXPECT_LT(center[2], 60);
    EXPECT_TRUE(IsSky(Pixel(W - 1 - static_cast<int>(s.x), static_cast<int>(s.y)))) << "mirror side is sky";
    EXPECT_TRUE(IsSky(Pixel(0, 0)));
    EXPECT_TRUE(IsSky(Pixel(W - 1, H - 1)));

    // Every pixel drawn as cube lies on a ray that meets the cube's world bounds, and the other way round.
    engine::Bounds box = cube.GetComponent<engine::MeshRenderer>()->bounds();
    int mismatches = 0, cubePixels = 0;
    // Every fourth pixel both ways gives 32 * 32 = 1024 samples.
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            bool drawn = !IsSky(Pixel(x, y));
            cubePixels += drawn;
            // The added half aims the ray at the middle of the pixel, not at its corner.
            bool hit = RayHitsBox(cam.ScreenPointToRay({x + 0.5f, y + 0.5f, 0}), box);
            mismatches += drawn != hit;
        }
    // Without a minimum, a picture with no cube in it could not be told from a good match by the
    // share of mismatches alone.
    EXPECT_GT(cubePixels, 20);
    EXPECT_LE(mismatches, cubePixels / 10) << "only edge pixels may disagree";

    // The physics ray through the pixel where the cube is drawn hits the cube's collider.
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    // No frame is stepped between adding the collider and the raycasts, so the query has to find
    // it straight away.
    cube.AddComponent<engine::BoxCollider>();
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(cam.ScreenPointToRay({s.x, s.y, 0}), hit));
    EXPECT_EQ(&hit.collider->gameObject(), &cube);
    EXPECT_FALSE(engine::Physics::Raycast(cam.ScreenPointToRay({W - 1 - s.x, s.y, 0}), hit));
}

TEST_F(RenderPixels, VertexColoursReachTheScreen) {
    REQUIRE_GPU();
    AddCamera({0, 0, -3});
    for (const char* shader : {"Unlit", "Lit"}) {
        SCOPED_TRACE(shader);
        auto& cube = AddCube({0, 0, 0}, Vector3(1.0f), Material::Create(shader));
        auto mesh = cube.GetComponent<engine::MeshFilter>()->mesh();
        // Left half green, right half blue (the camera looks along +Z, so screen right is world +X).
        std::vector<Color> colours;
        // The near face has green corners on the left and blue on the right, and the colour blends
        // between them. The two samples, 20 pixels off the middle, are therefore mixtures, which
        // is why the limits below are loose.
        for (const Vector3& v : mesh->Vertices())
            colours.push_back(v.x < 0 ? Color(0, 1, 0, 1) : Color(0, 0, 1, 1));
        ASSERT_TRUE(mesh->SetColors(colours));
        Frame();
        Rgba left = Pixel(W / 2 - 20, H / 2), right = Pixel(W / 2 + 20, H / 2);
        EXPECT_GT(left[1], 100);
        EXPECT_LT(left[2], 80);
        EXPECT_GT(right[2], 100);
        EXPECT_LT(right[1], 80);
        // The next shader's cube stands in the same place, so this one has to be gone before that
        // frame is drawn.
        h.world().DestroyNow(cube);
    }
}

namespace {
/// The same shadow scene at a scale: the near camera of a crate stack, and a camera hundreds of
/// units from a structure as big as the far levels' (where a shadow view capped near the camera
/// would hold none of it).
class RenderShadowAtScale : public OffscreenTest, public testing::WithParamInterface<float> {};
} // namespace

TEST_P(RenderShadowAtScale, BlockShadowDarkensTheFloor) {
    REQUIRE_GPU();
    // Every position and size is multiplied by this, so the picture keeps its proportions and the
    // same checks hold at each scale.
    const float scale = GetParam();
    // Looking straight down on a floor; the sun comes in at 45° so the block's shadow falls beside it.
    AddCamera(Vector3(0, 12, 0) * scale, Quat::LookRotation({0, -1, 0}, {0, 0, 1}));
    auto& sun = h.Create("Sun").AddComponent<engine::Light>();
    // The light moves one unit sideways for each unit down. The block spans x -0.5 to 0.5 and y 2
    // to 3, so its shadow on the floor at y = 0 covers x 1.5 to 3.5, with its middle at 2.5.
    sun.transform().SetRotation(Quat::LookRotation(glm::normalize(Vector3(1, -1, 0))));
    sun.shadowStrength = 1.0f;
    // The floor's top is at y = 0. It casts no shadow itself, which leaves the block as the only
    // caster in the scene.
    AddCube(Vector3(0, -0.5f, 0) * scale, Vector3(20, 1, 20) * scale,
            Material::Create("Lit", {0.8f, 0.8f, 0.8f, 1}))
        .GetComponent<engine::MeshRenderer>()
        ->shadowCastingMode = engine::ShadowCastingMode::Off;
    auto& block =
        AddCube(Vector3(0, 2.5f, 0) * scale, Vector3(scale), Material::Create("Lit", {0.9f, 0.2f, 0.2f, 1}));
    block.GetComponent<engine::MeshRenderer>()->shadowCastingMode = engine::ShadowCastingMode::TwoSided;
    auto* cam = engine::Camera::main();
    // Takes a point in unscaled units and scales it itself. It reads the picture of the last
    // Frame(), so a change to the scene shows only after another one.
    auto red = [&](Vector3 world) {
        Vector3 at = cam->WorldToScreenPoint(world * scale);
        return Pixel(static_cast<int>(at.x), static_cast<int>(at.y))[0];
    };
    Frame();
    // The two points lie equally far from the camera on either side of the block, so the shadow is
    // what sets them apart. Both values are kept as the reference for the later frames.
    const int inShadow = red({2.5f, 0, 0}), inLight = red({-2.5f, 0, 0});
    EXPECT_LT(inShadow + 40, inLight) << "shadow " << inShadow << " light " << inLight;

    // Nothing moved: the map of the frame before serves, and the shadow stays.
    Frame();
    EXPECT_TRUE(render->Stats().shadowMapReused);
    EXPECT_EQ(red({2.5f, 0, 0}), inShadow);
    // The block moves over to the other side: the map is drawn again and the shadow follows it.
    block.transform().SetPosition(Vector3(-5.0f, 2.5f, 0) * scale);
    Frame();
    EXPECT_FALSE(render->Stats().shadowMapReused);
    EXPECT_GT(render->Stats().shadowDrawCalls, 0);
    // The block now stands at x = -5 and its shadow reaches 2.5 further along x, to -2.5: the
    // point that was lit before.
    EXPECT_LT(red({-2.5f, 0, 0}) + 40, inLight);

    // The block stays where it is, so the point at -2.5 would still be dark if a shadow map were
    // applied. It has to return to its lit value.
    sun.shadows = engine::LightShadows::None;
    Frame();
    EXPECT_NEAR(red({-2.5f, 0, 0}), inLight, 3) << "no shadow without the light's";
}

// The camera hangs 12 units above the floor at scale 1 and 300 at scale 25, where the floor is 500
// units wide.
INSTANTIATE_TEST_SUITE_P(NearAndFar, RenderShadowAtScale, testing::Values(1.0f, 25.0f));

TEST_F(RenderPixels, MeshesUploadOnlyWhenChanged) {
    REQUIRE_GPU();
    AddCamera({0, 0, -3});
    auto& cube = AddCube({0, 0, 0}, Vector3(1.0f), Material::Create("Unlit"));
    Frame();
    EXPECT_EQ(render->Stats().meshUploads, 1);
    EXPECT_EQ(render->Stats().meshDrawCalls, 1);
    Frame();
    // The counts are those of the last frame, not a running total: the mesh did not change, so its
    // upload drops from 1 to 0.
    EXPECT_EQ(render->Stats().meshUploads, 0);
    // The unit cube has 24 vertices, four for each of its six faces, and the colours must match
    // that count or they are refused.
    cube.GetComponent<engine::MeshFilter>()->mesh()->SetColors(std::vector<Color>(24, Color(1, 1, 0, 1)));
    Frame();
    EXPECT_EQ(render->Stats().meshUploads, 1);
    EXPECT_GT(Pixel(W / 2, H / 2)[1], 200);

    cube.GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    Frame();
    // A disabled renderer costs no draw call at all, and the sky shows where the cube was.
    EXPECT_EQ(render->Stats().meshDrawCalls, 0);
    EXPECT_TRUE(IsSky(Pixel(W / 2, H / 2)));
}

TEST_F(RenderPixels, ParticlesDrawAsBillboardsAndCubes) {
    REQUIRE_GPU();
    AddCamera({0, 0, -4});
    auto& go = h.Create("Sparks");
    auto& ps = go.AddComponent<engine::ParticleSystem>();
    // No speed, no gravity and an emitter radius of 0 keep the single particle at the origin,
    // which is the middle of the picture.
    ps.main.startSpeed = 0.0f;
    ps.main.gravityModifier = 0.0f;
    ps.main.startSize = 1.5f;
    ps.main.startColor = {1, 1, 0, 1};
    ps.shape.radius = 0.0f;
    ps.emission.burstCount = 1;
    for (auto mode : {engine::ParticleRenderMode::Billboard, engine::ParticleRenderMode::Cube}) {
        ps.renderMode = mode;
        // Drops the particle of the mode before, so the picture can only come from the one that
        // Play() emits in this mode.
        ps.Clear();
        ps.Play();
        Frame();
        Rgba c = Pixel(W / 2, H / 2);
        EXPECT_GT(c[0], 150);
        EXPECT_GT(c[1], 150);
        // The sky has a blue of 204, so a low blue shows that the yellow particle covers it.
        EXPECT_LT(c[2], 90);
    }
}

TEST_F(RenderPixels, RequestedScreenshotIsWrittenAsPng) {
    REQUIRE_GPU();
    testing_support::TempFolder folder;
    AddCamera({0, 0, -3});
    // The test does not make the "shots" folder, so saving the picture has to create it.
    auto shot = folder.Path() / "shots" / "one.png";
    render->RequestScreenshot(shot.string());
    // The request is carried out by the frame that follows it.
    Frame();
    ASSERT_TRUE(std::filesystem::exists(shot));
    std::ifstream in(shot, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so the comparison skips the
    // first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// Builds its own world instead of using the fixture, because preferGles must be set before the
// render service is created.
TEST(RenderGles, SameShadersDrawOnAnEsContext) {
    testing_support::EngineHarness h;
    engine::RenderOptions options;
    options.backend = engine::RenderBackend::Offscreen;
    options.width = options.height = 64;
    options.preferGles = true;
    auto service = engine::CreateRenderService(options);
    // preferGles is only a preference: a context of the other kind may come back, and then there
    // is nothing to test here.
    if (!service->HasGpu() || !service->IsGles()) GTEST_SKIP() << "No OpenGL ES 3.0 context on this machine";
    // Taken before the pointer is moved into the world. The move hands over ownership but leaves
    // the object where it is, so the reference stays good while the world keeps the service.
    engine::RenderService& render = *service;
    h.world().AddService(std::move(service));
    engine::BuildRenderTestScene(h.world());
    auto& cam = *engine::Camera::main();
    cam.transform().SetPosition({0, 1.5f, -8});
    cam.transform().SetRotation(Quat::identity);
    h.Step();
    EXPECT_GT(render.Stats().shadowDrawCalls, 0);
    std::vector<std::uint8_t> px = render.ReadPixels();
    // This point has the same x and y as the camera, which looks along +z, so it projects to the
    // middle of the picture.
    Vector3 s = cam.WorldToScreenPoint({0, 1.5f, -1.5f});
    std::size_t i = (static_cast<std::size_t>(s.y) * 64 + static_cast<std::size_t>(s.x)) * 4;
    engine::Color sky = cam.backgroundColor;
    EXPECT_GT(std::abs(px[i + 2] - static_cast<int>(sky.b * 255)), 30) << "a block, not the sky";
    // Rows are stored from the bottom up, so row 63 of 64 is the top one. Column 0 is its left
    // end, and the + 2 picks the blue byte.
    EXPECT_NEAR(px[(63 * 64) * 4 + 2], static_cast<int>(sky.b * 255 + 0.5f), 2) << "top-left corner is sky";
}

TEST(RenderRecording, EveryNthFrameAndTheLastFrameAreSaved) {
    testing_support::TempFolder folder;
    {
        // The harness lives in this inner block so that the world and its renderer are gone before
        // the files are counted: last.png is written only at shutdown.
        testing_support::EngineHarness h;
        engine::RenderOptions options;
        options.backend = engine::RenderBackend::Offscreen;
        options.width = 32;
        options.height = 32;
        options.recordDirectory = (folder.Path() / "rec").string();
        options.recordEvery = 2;
        options.screenshotPath = (folder.Path() / "last.png").string();
        auto service = engine::CreateRenderService(options);
        if (!service->HasGpu())
            GTEST_SKIP() << "No GL context could be created on this machine (offscreen EGL)";
        h.world().AddService(std::move(service));
        h.Step(5);
    }
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.Path() / "rec"))
        files += entry.path().extension() == ".png";
    // Five frames at every second one give 5 / 2 = 2 files. Saving from the first frame on would
    // give three.
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "last.png"))
        << "written when the renderer shuts down";
}

} // namespace

namespace {

TEST(RenderTestScene, ShowsLitBlocksOverSkyAtThePhoneSize) {
    testing_support::EngineHarness h;
    engine::RenderOptions options;
    options.backend = engine::RenderBackend::Offscreen;
    auto service = engine::CreateRenderService(options);
    if (!service->HasGpu()) GTEST_SKIP() << "No GL context could be created on this machine (offscreen EGL)";
    engine::RenderService& render = *service;
    h.world().AddService(std::move(service));
    engine::BuildRenderTestScene(h.world());
    // The second frame may reuse the shadow map of the first, so the check on shadows below
    // accepts either a draw or a reuse.
    h.Step(2);
    // No size was set in the options, so these are the defaults.
    ASSERT_EQ(render.width(), 540);
    ASSERT_EQ(render.height(), 960);
    std::vector<std::uint8_t> px = render.ReadPixels();
    engine::Color sky = engine::Camera::main()->backgroundColor;
    int skyPixels = 0, total = 540 * 960;
    for (int i = 0; i < total; ++i)
        skyPixels += std::abs(px[i * 4] - static_cast<int>(sky.r * 255 + 0.5f)) <= 1 &&
                     std::abs(px[i * 4 + 2] - static_cast<int>(sky.b * 255 + 0.5f)) <= 1;
    // Between a tenth and nine tenths of the 518400 pixels must be sky, so neither an empty
    // picture nor one filled by the blocks passes.
    EXPECT_GT(skyPixels, total / 10);
    EXPECT_LT(skyPixels, total * 9 / 10);
    EXPECT_TRUE(render.Stats().shadowDrawCalls > 0 || render.Stats().shadowMapReused);
    // Saves the picture for someone to look at when the variable names a folder. The outcome of
    // the test does not depend on it.
    if (const char* keep = std::getenv("DEMOLITION_KEEP_SHOTS"))
        render.SaveScreenshot(std::string(keep) + "/test-scene.png");
}

} // namespace

namespace {
/// `quads` unit squares in rows of 130 facing -z (towards a camera in front), a step deeper every
/// other one, each of its own byte colour and alpha 255 as voxel meshes have it, with corner UVs:
/// a mesh that packs, in runs of 65536 vertices once it has more than 16384 quads.
std::shared_ptr<engine::Mesh> PackableQuads(int quads) {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    std::vector<glm::vec4> colours;
    std::vector<glm::vec2> uvs;
    for (int q = 0; q < quads; ++q) {
        // Whole numbers throughout, as packing demands. 17000 quads fill 131 rows, so y stays
        // small as well.
        const float x = static_cast<float>(q % 130), y = static_cast<float>(q / 130), z = -float(q % 2);
        // Read before the four corners are added, so it is the index of this quad's first vertex.
        const std::uint32_t v = static_cast<std::uint32_t>(positions.size());
        positions.insert(positions.end(), {{x, y, z}, {x, y + 1, z}, {x + 1, y, z}, {x + 1, y + 1, z}});
        indices.insert(indices.end(), {v, v + 1, v + 3, v + 3, v + 2, v});
        // Red holds the low byte of q and green the next: quad 300 gets 44 and 1. No two quads
        // share a colour below 65536 of them, so quads drawn from the wrong vertices would show.
        const glm::vec4 c(float(q % 256) / 255.0f, float(q / 256 % 256) / 255.0f, 200.0f / 255.0f, 255.0f);
        colours.insert(colours.end(), {c, c, c, c});
        uvs.insert(uvs.end(), {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    }
    auto mesh = std::make_shared<engine::Mesh>();
    // Has to come before the indices: 17000 quads have 68000 vertices, beyond what 16-bit indices
    // reach. The vertices go in before the indices and the per-vertex arrays, which are checked
    // against their count.
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    mesh->SetColors(std::move(colours));
    mesh->SetUVs(std::move(uvs));
    mesh->RecalculateBounds();
    mesh->RecalculateQuadNormals();
    return mesh;
}
} // namespace

TEST_F(RenderPixels, APackedMeshDrawsExactlyAsTheFullLayoutDoes) {
    REQUIRE_GPU();
    // Stands in front of the middle of the large grid, which spans 130 by 131 units, and looks
    // along +z at its faces.
    AddCamera({65, 70, -160});
    h.Create("Sun").AddComponent<engine::Light>().transform().SetRotation(
        Quat::LookRotation(glm::normalize(Vector3(0.3f, -0.5f, 1.0f))));
    for (int quads : {100, 17000}) { // one run, and two runs of 16-bit indices
        SCOPED_TRACE(quads);
        auto mesh = PackableQuads(quads);
        ASSERT_GT(engine::PackedMesh::GpuBytes(*mesh), 0u);
        EXPECT_EQ(engine::PackedMesh::GpuBytes(*mesh), std::size_t(60) * quads) << "packed";
        auto& go = h.Create("Quads");
        go.AddComponent<engine::MeshFilter>().sharedMesh = mesh;
        go.AddComponent<engine::MeshRenderer>().material = Material::Create("Lit");
        Frame();
        // Keeps the first picture, since the next Frame() replaces it.
        const std::vector<std::uint8_t> packed = render->ReadPixels();

        // One vertex no triangle uses, off the whole steps, inside the bounds: the same picture, now
        // from the full layout.
        std::vector<glm::vec3> positions = mesh->Vertices();
        // A quarter is not a whole step from the grid's lowest corner, and one such vertex is
        // enough to keep the whole mesh from packing.
        positions.push_back({0.25f, 0.25f, 0.0f});
        // Works on a copy and repeats its last entry, which brings each per-vertex array to the
        // new vertex count without touching the entries the triangles use.
        auto add = [](auto values) {
            values.push_back(values.back());
            return values;
        };
        auto colours = add(mesh->Colors());
        auto uvs = add(mesh->UVs());
        auto normals = add(mesh->Normals());
        const engine::Bounds bounds = mesh->GetBounds();
        // The vertices go first: the arrays after them have 4 * quads + 1 entries and would be
        // refused against the old count.
        mesh->SetVertices(std::move(positions));
        ASSERT_TRUE(mesh->SetColors(std::move(colours)));
        ASSERT_TRUE(mesh->SetUVs(std::move(uvs)));
        ASSERT_TRUE(mesh->SetNormals(std::move(normals)));
        // The added vertex lies inside the old bounds, so they still hold and the mesh is placed
        // for drawing just as before.
        mesh->SetBounds(bounds);
        EXPECT_GT(engine::PackedMesh::GpuBytes(*mesh), std::size_t(200) * quads) << "full";
        Frame();
        const std::vector<std::uint8_t> full = render->ReadPixels();
        ASSERT_EQ(packed.size(), full.size());
        int drawn = 0;
        for (std::size_t i = 0; i < full.size(); i += 4)
            drawn += !IsSky({full[i], full[i + 1], full[i + 2], full[i + 3]});
        // Two pictures of bare sky would also be equal, so some quads must be seen before the
        // comparison means anything.
        EXPECT_GT(drawn, 20);
        EXPECT_TRUE(packed == full) << "the two layouts draw different pictures";
        // The quads of the next round start at the same place, so these must not be left in its
        // pictures.
        h.world().DestroyNow(go);
    }
}
