/*
 * Builds objects from prefab files and from live objects with engine::Instantiate and checks what
 * each instance refers to. Prefab JSON goes into the fixture's temporary folder, a PrefabRef names
 * it by path, and the fields of AllKinds and Probe show how the references were resolved.
 * References into the copied subtree must move to the copy, while references to objects outside it
 * must stay as they are. The bomb template is used directly in one test and through a scene that
 * names it in another.
 */
#include "SceneFixture.h"

#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneManager.h"

using namespace scene_test;

namespace {
// A bomb whose own component points into its own subtree and which names itself as its template.
const char* kBombPrefab = R"({"name": "Bomb", "transform": {"scale": [2, 2, 2]},
  "components": [{"type": "scene_test::AllKinds", "target": "Bomb/Fuse", "probe": "Bomb/Fuse",
                  "prefab": "prefabs/Bomb.json", "i": 3}],
  "children": [{"name": "Fuse", "transform": {"position": [0, 1, 0]},
                "components": [{"type": "scene_test::Probe", "value": 11}]}]})";
} // namespace

// Paths in the template start at its root, so "Bomb/Fuse" has to resolve inside each instance even
// though the instance itself is renamed "Bomb(Clone)".
TEST_F(SceneFixture, PrefabInstancesArePlacedAndReferToTheirOwnParts) {
    Write("prefabs/Bomb.json", kBombPrefab);
    auto& holder = h.Create("Holder");
    holder.transform().SetPosition({10, 0, 0});
    engine::PrefabRef bomb("prefabs/Bomb.json");

    // The holder sits at x = 10 and the requested point is (1, 2, 3). The checks below read world
    // values, so a position taken as local to the holder would show up as (11, 2, 3).
    engine::GameObject* first =
        engine::Instantiate(bomb, {1, 2, 3}, engine::Quat::Euler(0, 90, 0), &holder.transform());
    engine::GameObject* second = engine::Instantiate(bomb);
    ASSERT_TRUE(first && second) << testing::PrintToString(Errors());
    EXPECT_EQ(first->GetName(), "Bomb(Clone)");
    EXPECT_EQ(first->transform().parent(), &holder.transform());
    EXPECT_NEAR(glm::distance(first->transform().position(), glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
    EXPECT_NEAR(first->transform().eulerAngles().y, 90.0f, 1e-3f);
    // No scale is passed to Instantiate, so the template's own scale of 2 has to survive the
    // placement.
    EXPECT_EQ(first->transform().localScale(), glm::vec3(2));
    EXPECT_EQ(second->transform().parent(), nullptr);

    auto* a1 = first->GetComponent<AllKinds>();
    auto* a2 = second->GetComponent<AllKinds>();
    EXPECT_EQ(a1->target.Get(), &first->transform().GetChild(0)->gameObject());
    EXPECT_EQ(a2->target.Get(), &second->transform().GetChild(0)->gameObject());
    EXPECT_EQ(a1->probe->value, 11);
    EXPECT_EQ(a1->probeValueInAwake, 11); // activated only after its references were set
    EXPECT_EQ(a1->prefab.Path(), "prefabs/Bomb.json");
    EXPECT_TRUE(first->activeInHierarchy());

    // The template it names (itself) instantiates as well.
    EXPECT_NE(engine::Instantiate(a1->prefab), nullptr);
    EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
}

TEST_F(SceneFixture, InstantiatingAMissingOrEmptyPrefabLogsAndReturnsNull) {
    EXPECT_EQ(engine::Instantiate(engine::PrefabRef()), nullptr);
    EXPECT_EQ(engine::Instantiate(engine::PrefabRef("prefabs/None.json")), nullptr);
    // One message is expected per call, in call order: index 0 belongs to the empty reference and
    // index 1 to the missing file. The size is asserted first so that errors[1] exists.
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("prefabs/None.json"), std::string::npos) << errors[1];
}

TEST_F(SceneFixture, CopyingALiveObjectRemapsInnerReferencesAndKeepsOuterOnes) {
    auto& outside = h.Create("Outside");
    auto& original = h.Create("Template");
    original.transform().SetPosition({0, 5, 0});
    auto& part = h.Create("Part");
    // Part is attached before Off and the copy keeps that order, so child 0 of the copy is its
    // Part and child 1 its Off.
    part.transform().SetParent(&original.transform(), false);
    part.AddComponent<Probe>().value = 3;
    auto& off = h.Create("Off");
    off.transform().SetParent(&original.transform(), false);
    off.SetActive(false);
    auto& kinds = original.AddComponent<AllKinds>();
    kinds.probe = part.GetComponent<Probe>();
    // One entry points inside the template and one outside, so a single list shows both rules:
    // entry 0 must be remapped, entry 1 left alone.
    kinds.targets = {engine::Ref<engine::GameObject>(part), engine::Ref<engine::GameObject>(outside)};
    kinds.settings.strength = 77;
    kinds.mode = Mode::Fast;
    kinds.onClick.target = part;
    kinds.onClick.component = "scene_test::Probe";
    kinds.onClick.method = "Ping";
    original.AddComponent<Plain>().SetEnabled(false);

    engine::GameObject* copy = engine::Instantiate(original, &outside.transform());
    ASSERT_NE(copy, nullptr) << testing::PrintToString(Errors());
    auto* c = copy->GetComponent<AllKinds>();
    engine::GameObject& copiedPart = copy->transform().GetChild(0)->gameObject();
    EXPECT_NE(&copiedPart, &part);
    EXPECT_EQ(c->probe.Get(), copiedPart.GetComponent<Probe>());
    EXPECT_EQ(c->probe->value, 3);
    EXPECT_EQ(c->targets[0].Get(), &copiedPart);
    EXPECT_EQ(c->targets[1].Get(), &outside);
    EXPECT_FLOAT_EQ(c->settings.strength, 77);
    EXPECT_EQ(c->mode, Mode::Fast);
    EXPECT_FALSE(copy->transform().GetChild(1)->gameObject().activeSelf());
    EXPECT_FALSE(copy->GetComponent<Plain>()->enabled());
    // The copied click handler calls the copy's part, not the template's.
    c->onClick.Invoke();
    EXPECT_EQ(copiedPart.GetComponent<Probe>()->pings, 1);
    EXPECT_EQ(part.GetComponent<Probe>()->pings, 0);

    // Without a parent the copy stands where the original stands.
    engine::GameObject* loose = engine::Instantiate(original);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->transform().position(), glm::vec3(0, 5, 0));
}

TEST_F(SceneFixture, PrefabNamedByASceneIsCheckedWithTheSceneAndSharedByItsCopies) {
    Write("prefabs/Bomb.json", kBombPrefab);
    Write("scenes/Level.json", R"({"objects": [{"name": "Spawner",
      "components": [{"type": "scene_test::AllKinds", "prefab": "prefabs/Bomb.json"}]}]})");
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Level"));
    auto* spawner = Find<AllKinds>("Spawner");
    // The document is present before any Instantiate call, so loading the scene has already read
    // the prefab.
    ASSERT_TRUE(spawner->prefab.Document());
    // Later edits of the file on disk do not change the template already read.
    Write("prefabs/Bomb.json", "{not json");
    engine::GameObject* bomb =
        engine::Instantiate(spawner->prefab, glm::vec3(0), engine::Quaternion(1, 0, 0, 0));
    ASSERT_NE(bomb, nullptr);
    // The 3 comes from the prefab's own AllKinds; the spawner's component leaves i at its default
    // of 0.
    EXPECT_EQ(bomb->GetComponent<AllKinds>()->i, 3);
}
