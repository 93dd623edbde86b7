// Materials, mesh holders and renderers, the unit cube and particle systems: the CPU side.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/UnitCube.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

using engine::LogLevel;
using engine::Material;
using engine::Vector3;

// The colour list has three numbers, so the expected alpha of 1 is filled in by Parse. The second
// argument is the name Parse uses for the material in its errors.
TEST(RenderMaterial, ParsesShaderColourAndOptions) {
    auto m = Material::Parse(R"({"shader": "Unlit", "color": [0.5, 0.25, 1], "options": {"cull": "off",
                                "transparent": true, "vertexColors": false}})",
                             "materials/T.json");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader, "Unlit");
    EXPECT_EQ(m->color, engine::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(m->cull, engine::CullMode::Off);
    EXPECT_TRUE(m->transparent);
    EXPECT_FALSE(m->useVertexColors);
}

// Each bad text must give a null material and error lines holding both the reason and the file
// name, so whoever wrote the file can find it.
TEST(RenderMaterial, RefusesMalformedFilesWithAnError) {
    struct Case {
        const char* json;
        const char* why;
    };
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {R"({"shader": "Glass"})", "unknown shader"},
        {R"({"color": [1, 0]})", "color needs 3 or 4 numbers"},
        {R"({"color": [1, "x", 0]})", "color needs 3 or 4 numbers"},
        {R"({"options": {"cull": "sideways"}})", "cull must be"},
        {R"({"options": {"glow": 1}})", "unknown or mistyped option glow"},
        {"{not json", "not a JSON object"},
    };
    for (const Case& c : cases) {
        // The capture is made anew for each case. Two colour cases expect the same text, so with a
        // shared capture the first one's error could satisfy the second.
        engine::LogCapture log;
        EXPECT_EQ(Material::Parse(c.json, "materials/Bad.json"), nullptr) << c.json;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.why)) << c.json;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "materials/Bad.json")) << c.json;
    }
}

TEST(RenderMaterial, ShippedMaterialsLoadAndAreCached) {
    if (!render_testing::MountTestAssets()) GTEST_SKIP() << "DEMOLITION_ASSETS is not set";
    // Emptying the cache first makes the loads below start from the files rather than from
    // materials that an earlier test in the same process left behind.
    Material::ClearCache();
    for (const char* path : {"materials/Voxel.json", "materials/Unlit.json", "materials/Particle.json"}) {
        auto m = Material::Load(path);
        ASSERT_TRUE(m) << path;
        // This compares pointers, not contents: a second Load of the same path has to hand back
        // the very same material object.
        EXPECT_EQ(Material::Load(path), m);
    }
    EXPECT_EQ(Material::Load("materials/Voxel.json")->shader, "Lit");
    engine::LogCapture log;
    EXPECT_EQ(Material::Load("materials/Missing.json"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "materials/Missing.json"));
}

// Six faces with four corners of their own give 24 vertices, so corners are not shared between
// faces and each face can have flat normals. Two triangles per face give 6 * 2 * 3 = 36 indices.
TEST(RenderUnitCube, IsCentredSizeOneWithOutwardFaces) {
    auto cube = engine::CreateUnitCubeMesh();
    EXPECT_EQ(cube->VertexCount(), 24);
    EXPECT_EQ(cube->Indices().size(), 36u);
    EXPECT_EQ(cube->GetBounds().center, Vector3(0.0f));
    EXPECT_EQ(cube->GetBounds().extents, Vector3(0.5f));
    const auto& v = cube->Vertices();
    const auto& idx = cube->Indices();
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        Vector3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
        // The cross product of two edges points to the side the winding faces. For a = (0.5, -0.5,
        // -0.5), b = (0.5, 0.5, -0.5), c = (0.5, 0.5, 0.5) it is (1, 0, 0). The cube is centred on
        // the origin, so the triangle's middle also points outwards and the dot product is 0.5,
        // above zero.
        Vector3 n = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3 << " winds outwards";
        EXPECT_EQ(glm::normalize(n), cube->Normals()[idx[t]]);
    }
    EXPECT_NE(engine::CreateUnitCubeMesh(), cube) << "a new mesh per call";
}

// mesh() replaces the filter's use of the shared mesh with a private copy on first call, while
// sharedMesh on another filter keeps pointing at the original.
TEST(RenderMeshFilter, MeshCopiesTheSharedMeshOnceSoEditsStayLocal) {
    testing_support::EngineHarness h;
    auto shared = engine::CreateUnitCubeMesh();
    auto& a = h.Create("A").AddComponent<engine::MeshFilter>();
    auto& b = h.Create("B").AddComponent<engine::MeshFilter>();
    a.sharedMesh = b.sharedMesh = shared;
    auto own = a.mesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a.mesh(), own) << "copied only once";
    EXPECT_EQ(own->Indices(), shared->Indices());
    // The list holds 24 colours to match the cube's 24 vertices. If the copy still shared its
    // buffers with the original, the colours would show up in shared as well.
    ASSERT_TRUE(own->SetColors(std::vector<engine::Color>(24, engine::Color(1, 0, 0, 1))));
    EXPECT_TRUE(shared->Colors().empty());
    EXPECT_EQ(b.sharedMesh, shared);
    engine::MeshFilter& empty = h.Create("C").AddComponent<engine::MeshFilter>();
    // With no shared mesh there is nothing to copy, so mesh() gives null and callers have to check
    // for it.
    EXPECT_EQ(empty.mesh(), nullptr);
}

TEST(RenderMeshRenderer, WorldBoundsFollowTransformAndMesh) {
    testing_support::EngineHarness h;
    auto& go = h.Create("Box");
    auto mesh = engine::CreateUnitCubeMesh();
    go.AddComponent<engine::MeshFilter>().sharedMesh = mesh;
    auto& r = go.AddComponent<engine::MeshRenderer>();
    go.transform().SetPosition({10, 0, 0});
    go.transform().SetLocalScale({2, 4, 6});
    EXPECT_EQ(r.bounds().center, Vector3(10, 0, 0));
    // The unit cube's half size of 0.5 times the scale (2, 4, 6) gives (1, 2, 3).
    EXPECT_EQ(r.bounds().extents, Vector3(1, 2, 3));
    // A quarter turn about Y swaps the X and Z extents, from 1 and 3 to 3 and 1. The checks use a
    // tolerance because the rotation is not exact in floats.
    go.transform().SetRotation(engine::Quat::Euler(0, 90, 0));
    EXPECT_NEAR(r.bounds().extents.x, 3.0f, 1e-4f);
    EXPECT_NEAR(r.bounds().extents.z, 1.0f, 1e-4f);
    std::vector<glm::vec3> moved(mesh->Vertices());
    // The shift is one unit in the mesh's own space. The object's Y scale of 4 turns it into 4
    // units in the world, and the turn about Y leaves it alone.
    for (auto& p : moved) p += glm::vec3(0, 1, 0);
    mesh->SetVertices(moved);
    mesh->RecalculateBounds();
    EXPECT_NEAR(r.bounds().center.y, 4.0f, 1e-4f) << "a changed mesh changes the bounds";
}

// Steps are 0.1 s long, so the step counts below can be read as times against the 0.5 s lifetime
// and 0.3 s duration.
TEST(RenderParticles, BurstLivesItsLifetimeUnderGravity) {
    testing_support::EngineHarness h(0.1f);
    auto& go = h.Create("Fx");
    go.transform().SetPosition({0, 5, 0});
    auto& ps = go.AddComponent<engine::ParticleSystem>();
    EXPECT_TRUE(ps.IsPlaying()) << "plays when enabled";
    EXPECT_EQ(ps.particleCount(), ps.emission.burstCount);
    // Adding the component has already fired a burst with the default settings. Stopping and
    // clearing removes it, so the counts below belong to the configured burst alone.
    ps.Stop();
    ps.Clear();
    ps.main.startColor = {1, 0, 1, 1};
    ps.main.startLifetime = 0.5f;
    ps.main.duration = 0.3f;
    // With no speed and no radius the particles start at the object's own position, y = 5, and
    // gravity is what moves them below it.
    ps.main.startSpeed = 0.0f;
    ps.shape.radius = 0.0f;
    ps.emission.burstCount = 7;
    ps.Play();
    ASSERT_EQ(ps.particleCount(), 7);
    EXPECT_EQ(ps.Particles()[0].color, engine::Color(1, 0, 1, 1));
    h.Step(2);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_LT(ps.Particles()[0].position.y, 5.0f) << "gravity pulls particles down";
    // Six steps make 0.6 s, past both the lifetime and the emission duration. IsPlaying needs both
    // to have ended before it turns false.
    h.Step(4);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.IsPlaying()) << "emission over and every particle gone";

    ps.Play();
    ps.Stop();
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.particleCount(), 7) << "stopping lets live particles finish";
}

// The burst of 80 is cut to the cap of 50. The object is not rotated, so its up is (0, 1, 0), and
// a velocity within 20 degrees of it has a dot product of at least cos 20, about 0.940.
TEST(RenderParticles, ConeEmitsAroundTheObjectsUpAndRespectsTheCap) {
    testing_support::EngineHarness h;
    auto& ps = h.Create("Fx").AddComponent<engine::ParticleSystem>();
    ps.Clear();
    ps.shape.shape = engine::ParticleShape::Cone;
    ps.shape.angle = 20.0f;
    ps.main.maxParticles = 50;
    ps.emission.burstCount = 80;
    ps.Play();
    EXPECT_EQ(ps.particleCount(), 50);
    for (const auto& p : ps.Particles())
        EXPECT_GE(glm::dot(glm::normalize(p.velocity), Vector3(0, 1, 0)),
                  std::cos(glm::radians(20.0f)) - 1e-4f);
}

TEST(RenderParticles, RootPlaysStopsAndWaitsForItsChildSystems) {
    testing_support::EngineHarness h(0.1f);
    auto& root = h.Create("Explode");
    auto& smokeObject = h.Create("Smoke");
    // The parent link is set before the particle systems are added, so the root already has its
    // child when playback starts.
    smokeObject.transform().SetParent(&root.transform());
    auto& flash = root.AddComponent<engine::ParticleSystem>();
    auto& smoke = smokeObject.AddComponent<engine::ParticleSystem>();
    for (auto* ps : {&flash, &smoke}) {
        ps->Stop();
        ps->Clear();
        ps->main.playOnAwake = false;
        ps->main.duration = 0.1f;
        ps->main.startSpeed = 0.0f;
        ps->emission.burstCount = 3;
    }
    flash.main.startLifetime = 0.2f;
    smoke.main.startLifetime = 1.0f;
    smoke.main.endSizeScale = 3.0f;
    smoke.main.gravityModifier = 0.0f;

    root.transform().SetPosition({4, 0, 0});
    flash.Play();
    ASSERT_EQ(smoke.particleCount(), 3) << "the child bursts with the root";
    // The shape radius is left at its default here, so the check allows 0.6 for particles that
    // start off centre.
    EXPECT_NEAR(smoke.Particles()[0].position.x, 4.0f, 0.6f) << "where the root stands now";
    // After 0.5 s the flash, which lives 0.2 s, has died out, while the smoke is half way through
    // its 1 s life.
    h.Step(5);
    EXPECT_EQ(flash.particleCount(), 0);
    EXPECT_TRUE(flash.IsPlaying()) << "the smoke still lives";
    // Size goes from 1 to endSizeScale times the start size. Half way that is 1 + (3 - 1) * 0.5 =
    // 2.
    EXPECT_NEAR(smoke.Particles()[0].size, smoke.main.startSize * 2.0f, 1e-3f) << "half way, the smoke has grown";
    // Eleven steps in total make 1.1 s, just past the smoke's lifetime, so the root has nothing
    // left to wait for.
    h.Step(6);
    EXPECT_FALSE(flash.IsPlaying());

    flash.Play();
    flash.Stop();
    EXPECT_FALSE(smoke.IsPlaying()) << "stopping the root stops its children";
}

TEST(RenderParticles, SpeedSpreadSlowsSomeParticles) {
    testing_support::EngineHarness h;
    auto& ps = h.Create("Debris").AddComponent<engine::ParticleSystem>();
    ps.Clear();
    ps.main.startSpeed = 10.0f;
    // A spread of 0.5 lets a speed drop to 10 * (1 - 0.5) = 5 and never rise above 10. The two
    // strict checks at the end need speeds near both ends, so ignoring the spread would fail them.
    ps.main.speedSpread = 0.5f;
    ps.emission.burstCount = 200;
    ps.Play();
    // These start values sit outside the expected range, so an empty particle list fails the
    // checks instead of passing unnoticed.
    float slowest = 1e9f, fastest = 0.0f;
    for (const auto& p : ps.Particles()) {
        slowest = std::min(slowest, glm::length(p.velocity));
        fastest = std::max(fastest, glm::length(p.velocity));
    }
    EXPECT_GE(slowest, 5.0f - 1e-3f);
    EXPECT_LE(fastest, 10.0f + 1e-3f);
    EXPECT_LT(slowest, 6.0f);
    EXPECT_GT(fastest, 9.0f);
}

} // namespace
