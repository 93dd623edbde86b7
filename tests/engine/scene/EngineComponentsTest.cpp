/*
 * Checks that the engine's own component types can be built from scene JSON and written back by
 * the serializer. Both tests register those types first, write files through the fixture, load a
 * scene by name and look up its objects by path. One follows a material reference, enum fields and
 * a button's click target from file to live object and back into saved text. The other compares
 * the mesh of cubes made in code with the one a file names as builtin/Cube.
 */
#include "SceneFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Primitives.h"
#include "engine/scene/SceneSerializer.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"

#include <filesystem>

using namespace scene_test;

TEST_F(SceneFixture, EngineComponentsLoadFromFilesAndButtonsCallRegisteredMethods) {
    engine::RegisterEngineComponents();
    // Clearing the cache makes sure the material comes from the Red.json written below.
    engine::Material::ClearCache();
    Write("materials/Red.json", R"({"shader": "Lit", "color": [1, 0, 0, 1]})");
    // Camera is named without its namespace and the other types with it, so both spellings must
    // resolve. The button's target, Manager, comes later in the file than the button, so the link
    // must not depend on the order of objects.
    Write("scenes/Ui.json", R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 45}]},
      {"name": "Sun", "components": [{"type": "engine::Light", "lightType": "Directional", "shadows": "Hard"}]},
      {"name": "Box", "components": [{"type": "engine::MeshRenderer", "material": "materials/Red.json",
                                      "shadowCastingMode": "TwoSided"}]},
      {"name": "Canvas", "children": [
        {"name": "Next", "components": [{"type": "engine::Button",
          "onClick": [{"target": "Manager", "component": "scene_test::Probe", "method": "Ping"}]}]}]},
      {"name": "Manager", "components": [{"type": "scene_test::Probe"}]}]})");
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Ui")) << testing::PrintToString(Errors());

    EXPECT_FLOAT_EQ(Find<engine::Camera>("Cam")->fieldOfView, 45.0f);
    EXPECT_EQ(Find<engine::Light>("Sun")->shadows, engine::LightShadows::Hard);
    auto* renderer = Find<engine::MeshRenderer>("Box");
    ASSERT_TRUE(renderer->material);
    EXPECT_EQ(renderer->material->color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(renderer->shadowCastingMode, engine::ShadowCastingMode::TwoSided);

    auto* button = Find<engine::Button>("Canvas/Next");
    // Invoke has to find the Manager object, then its Probe, then the method registered as Ping,
    // and the counter shows that it ran once.
    button->onClick.Invoke();
    EXPECT_EQ(Find<Probe>("Manager")->pings, 1);
    ASSERT_EQ(button->onClick.persistentCalls.size(), 1u);
    EXPECT_EQ(button->onClick.persistentCalls[0].objectPath, "Manager");

    // Saved back, the material is named by its path and the click target by the object's path.
    std::string saved = engine::SceneSerializer::Save(h.world().ActiveScene());
    EXPECT_NE(saved.find("\"material\": \"materials/Red.json\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"target\": \"Manager\""), std::string::npos) << saved;
}

// Cubes from CreatePrimitive share one mesh object, unlike those from CreateUnitCubeMesh, which
// are new on each call. Changing sharedMesh in place would therefore change the other cubes too.
TEST_F(SceneFixture, PrimitiveCubeHasSharedMeshRendererAndUnitBoxAndFilesNameIt) {
    engine::RegisterEngineComponents();
    auto& cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    auto* filter = cube.GetComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh);
    EXPECT_EQ(filter->sharedMesh->VertexCount(), 24);
    EXPECT_NE(cube.GetComponent<engine::MeshRenderer>()->material, nullptr);
    auto* box = cube.GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), engine::Vector3(1.0f));
    EXPECT_EQ(
        engine::CreatePrimitive(engine::PrimitiveType::Cube).GetComponent<engine::MeshFilter>()->sharedMesh,
        filter->sharedMesh)
        << "debris cubes share one mesh";
    // The cube goes with its scene below; its mesh lives on in the built-in cache.
    const auto cubeMesh = filter->sharedMesh;

    Write("scenes/Floor.json", R"({"objects": [{"name": "Floor", "components": [
      {"type": "engine::MeshFilter", "sharedMesh": "builtin/Cube"}]}]})");
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Floor")) << testing::PrintToString(Errors());
    // Pointer equality shows that the name in the file leads to the same cached mesh, not to an
    // equal copy. That is also what lets Save write the name back.
    EXPECT_EQ(Find<engine::MeshFilter>("Floor")->sharedMesh, cubeMesh);
    std::string saved = engine::SceneSerializer::Save(h.world().ActiveScene());
    EXPECT_NE(saved.find("\"sharedMesh\": \"builtin/Cube\""), std::string::npos) << saved;
}
