#include "SceneFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"

#include <filesystem>

using namespace scene_test;

TEST_F(SceneFixture, EngineComponentsLoadFromFilesAndButtonsCallRegisteredMethods) {
    engine::RegisterEngineComponents();
    engine::Material::ClearCache();
    Write("materials/Red.json", R"({"shader": "Lit", "color": [1, 0, 0, 1]})");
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
    button->onClick.Invoke();
    EXPECT_EQ(Find<Probe>("Manager")->pings, 1);
    ASSERT_EQ(button->onClick.persistentCalls.size(), 1u);
    EXPECT_EQ(button->onClick.persistentCalls[0].objectPath, "Manager");

    // Saved back, the material is named by its path and the click target by the object's path.
    std::string saved = engine::SceneSerializer::Save(h.world().ActiveScene());
    EXPECT_NE(saved.find("\"material\": \"materials/Red.json\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"target\": \"Manager\""), std::string::npos) << saved;
}
