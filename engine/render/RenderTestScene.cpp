/*
 * Fills the active scene with a camera, a directional light, a floor slab and a stack of cubes,
 * all from constants, so each run gives the same scene. Floor and cubes go through Block, which
 * gives each object its own cube mesh with its own vertex colours.
 */
#include "engine/render/RenderTestScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/UnitCube.h"

#include <vector>

namespace engine {

namespace {
// The mesh is made anew per call because the colours are written into it; a shared one would take
// the colours of the last block.
GameObject& Block(Scene& scene, const std::string& name, Vector3 position, Vector3 scale, Color color,
                  ShadowCastingMode shadows) {
    GameObject& go = scene.CreateGameObject(name);
    go.transform().SetPosition(position);
    go.transform().SetLocalScale(scale);
    auto mesh = CreateUnitCubeMesh();
    // Each face a little darker towards the bottom, so vertex colours show.
    std::vector<Color> colours;
    // Scaling by 0.8 also scales alpha, and the added 0.2 would take an upper vertex to 1.2, so
    // the next loop sets alpha back to 1.
    for (const Vector3& v : mesh->Vertices())
        colours.push_back(color * (v.y > 0 ? 1.0f : 0.8f) + Color(0, 0, 0, 0.2f));
    for (Color& c : colours) c.a = 1.0f;
    mesh->SetColors(colours);
    go.AddComponent<MeshFilter>().sharedMesh = mesh;
    auto& renderer = go.AddComponent<MeshRenderer>();
    renderer.material = Material::DefaultLit();
    renderer.shadowCastingMode = shadows;
    return go;
}
} // namespace

void BuildRenderTestScene(World& world) {
    Scene& scene = world.ActiveScene();
    GameObject& cam = scene.CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({9.0f, 9.0f, -12.0f});
    cam.transform().LookAt({0.0f, 2.0f, 0.0f});
    cam.AddComponent<Camera>();

    GameObject& sun = scene.CreateGameObject("Directional Light");
    sun.transform().SetRotation(Quat::LookRotation(glm::normalize(Vector3(-0.7f, -1.0f, -0.45f))));
    sun.AddComponent<Light>();

    // Centred at y = -0.25 and 0.5 thick, so its top lies at y = 0, where the lowest cubes begin.
    Block(scene, "Floor", {0, -0.25f, 0}, {24, 0.5f, 24}, {0.55f, 0.6f, 0.5f, 1}, ShadowCastingMode::Off);
    const Color palette[] = {
        {0.9f, 0.3f, 0.25f, 1}, {0.95f, 0.75f, 0.2f, 1}, {0.3f, 0.6f, 0.9f, 1}, {0.4f, 0.8f, 0.4f, 1}};
    int n = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = -1; x <= 1; ++x)
            for (int z = -1; z <= 1; ++z) {
                // Layer 0 is full and the layers above alternate like a chessboard: 9 + 4 + 5 + 4
                // = 22 blocks. Comparing with != 0 matters, since a negative odd sum gives -1.
                if ((x + z + y) % 2 != 0 && y > 0) continue;
                Block(scene, "Block " + std::to_string(n), {x * 1.0f, 0.5f + y, z * 1.0f}, Vector3(1.0f),
                      palette[n % 4], ShadowCastingMode::TwoSided);
                ++n;
            }
}

} // namespace engine
