/*
 * Loads scene files, reads the resulting objects back and checks both the values and the error
 * texts. A scene travels from JSON text through parsing and building to activation, and Awake may
 * run only when the fields and references of the whole file are set. Saving must produce text that
 * loads and saves to the same text again. A load that fails must log one precise message and leave
 * the running scene and its component count as they were.
 */
#include "SceneFixture.h"

#include "engine/scene/SceneManager.h"

#include <nlohmann/json.hpp>

using namespace scene_test;

// Plain registers itself at start-up the way game components do; files name it by its short alias.
REGISTER_COMPONENT(scene_test::Plain);

namespace {

// Every field kind set away from its default, references included.
const char* kAllKindsScene = R"({"objects": [
  {"name": "Root", "tag": "OrbitObj", "layer": "UI",
   "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
   "components": [
     {"type": "scene_test::AllKinds", "b": true, "i": -7, "f": 0.1, "d": 2.5, "s": "tower",
      "v2": [1, 2], "v3": [1, 2, 3], "color": [0.5, 0.25, 1, 1], "q": [0, 90, 0], "iv": [4, 5, 6],
      "mode": "Wild", "flag": "High",
      "settings": {"strength": 12.5, "count": 9, "mode": "Fast", "points": [[1, 1, 1], [2, 2, 2]]},
      "ints": [3, 1, 2], "flags": [true, false, true], "names": ["a", "b"],
      "groups": [{"strength": 1}, {"count": 4, "mode": "Wild"}],
      "target": "Other/Child", "probe": "Other", "targets": ["Other", null, "Root"],
      "prefab": "prefabs/Thing.json", "asset": "fake/a.mat",
      "onClick": {"target": "Other", "component": "scene_test::Probe", "method": "Ping"}},
     {"type": "Plain", "speed": 4, "enabled": false}],
   "children": [{"name": "Hidden", "active": false}]},
  {"name": "Other", "components": [{"type": "scene_test::Probe", "value": 42}],
   "children": [{"name": "Child", "layer": 4}]}
]})";

// Root names this prefab, and a scene load also checks the prefabs its fields name. The test
// therefore has to write this file before it loads the scene.
const char* kThingPrefab = R"({"name": "Thing", "components": [{"type": "scene_test::Probe", "value": 5}]})";

} // namespace

// Goes through the whole cycle in order: load, compare each field, invoke the click handler, save,
// rebuild from the saved text and save again.
TEST_F(SceneFixture, EveryFieldKindLoadsAndSavesBackTheSame) {
    Write("scenes/All.json", kAllKindsScene);
    Write("prefabs/Thing.json", kThingPrefab);
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("All")) << testing::PrintToString(Errors());

    auto* a = Find<AllKinds>("Root");
    ASSERT_NE(a, nullptr);
    engine::GameObject& root = a->gameObject();
    EXPECT_EQ(root.tag, "OrbitObj");
    // A layer name becomes its position in the project.json list, counted from 0 with the blank
    // entry included: Default 0, TransparentFX 1, Ignore Raycast 2, blank 3, Water 4, UI 5.
    EXPECT_EQ(root.layer, 5);
    EXPECT_EQ(root.transform().localPosition(), glm::vec3(1, 2, 3));
    // The file gives degrees but the rotation is held as a quaternion, so the angle that comes
    // back is compared with a tolerance.
    EXPECT_NEAR(root.transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(root.transform().localScale(), glm::vec3(2));
    EXPECT_TRUE(a->b);
    EXPECT_EQ(a->i, -7);
    EXPECT_FLOAT_EQ(a->f, 0.1f);
    EXPECT_DOUBLE_EQ(a->d, 2.5);
    EXPECT_EQ(a->s, "tower");
    EXPECT_EQ(a->v2, glm::vec2(1, 2));
    EXPECT_EQ(a->v3, glm::vec3(1, 2, 3));
    EXPECT_EQ(a->color, engine::Color(0.5f, 0.25f, 1, 1));
    EXPECT_NEAR(engine::Quat::EulerAngles(a->q).y, 90.0f, 1e-3f);
    EXPECT_EQ(a->iv, glm::ivec3(4, 5, 6));
    EXPECT_EQ(a->mode, Mode::Wild);
    EXPECT_EQ(a->flag, Flag::High);
    EXPECT_FLOAT_EQ(a->settings.strength, 12.5f);
    EXPECT_EQ(a->settings.count, 9);
    EXPECT_EQ(a->settings.mode, Mode::Fast);
    EXPECT_EQ(a->settings.points, (std::vector<glm::vec3>{{1, 1, 1}, {2, 2, 2}}));
    EXPECT_EQ(a->ints, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(a->flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(a->names, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(a->groups.size(), 2u);
    EXPECT_FLOAT_EQ(a->groups[0].strength, 1.0f);
    EXPECT_EQ(a->groups[0].count, 2); // untouched fields keep their defaults
    EXPECT_EQ(a->groups[1].mode, Mode::Wild);
    engine::GameObject* other = h.world().ActiveScene().FindByPath("Other");
    // Root is listed before Other in the file, so this reference points forward to an object that
    // comes later. The path starts at a top-level object and goes down by child name.
    EXPECT_EQ(a->target.Get(), h.world().ActiveScene().FindByPath("Other/Child"));
    EXPECT_EQ(a->probe.Get(), other->GetComponent<Probe>());
    ASSERT_EQ(a->targets.size(), 3u);
    EXPECT_EQ(a->targets[0].Get(), other);
    // A null entry keeps its place in the list. If it were dropped, the reference to Root would
    // move from index 2 to index 1.
    EXPECT_EQ(a->targets[1].Get(), nullptr);
    EXPECT_EQ(a->targets[2].Get(), &root);
    EXPECT_EQ(a->prefab.Path(), "prefabs/Thing.json");
    ASSERT_TRUE(a->asset);
    EXPECT_EQ(a->asset->path, "fake/a.mat");
    // The file calls this component by its short alias, while AllKinds and Probe are named with
    // their namespace. Its speed and enabled keys sit side by side in the JSON, yet Reflect lists
    // just speed.
    auto* plain = root.GetComponent<Plain>();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->speed, 4.0f);
    EXPECT_FALSE(plain->enabled());
    EXPECT_FALSE(h.world().ActiveScene().FindByPath("Root/Hidden")->activeSelf());
    // This layer is written as the number 4 in the file, so a layer can be given by index as well
    // as by name.
    EXPECT_EQ(h.world().ActiveScene().FindByPath("Other/Child")->layer, 4);

    // The click handler reaches the registered method on the target.
    a->onClick.Invoke();
    // The handler raised pings before the scene is saved below. That does not disturb the saved
    // text, because Probe::Reflect lists value but not pings.
    EXPECT_EQ(other->GetComponent<Probe>()->pings, 1);

    // Saving and loading the saved text gives the same text again.
    std::string saved = engine::SceneSerializer::Save(h.world().ActiveScene());
    // 0.1f widened to a double would print as 0.10000000149011612, so floats have to be written
    // with the fewest digits that read back to the same float.
    EXPECT_NE(saved.find("\"f\": 0.1,"), std::string::npos) << saved; // shortest float spelling
    std::string error;
    auto parsed = engine::SceneSerializer::Parse(saved, "saved.json", error);
    // A failed Parse reports its reason through error, whereas the message for a failed Build is
    // looked up in the log.
    ASSERT_TRUE(parsed) << error;
    auto rebuilt = engine::SceneSerializer::Build(parsed, "Again");
    ASSERT_TRUE(rebuilt) << testing::PrintToString(Errors());
    // The scene is moved out of rebuilt and made active first, then rebuilt wakes its objects. The
    // rest of rebuilt has to stay around until Activate has been called.
    h.world().SetActiveScene(std::move(rebuilt->scene));
    rebuilt->Activate();
    // The two scenes carry different names, "All" and "Again", and the texts must still be equal.
    EXPECT_EQ(engine::SceneSerializer::Save(h.world().ActiveScene()), saved);
    EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
}

// The values recorded by AllKinds::Awake are the evidence here, since looking at the fields after
// the load could not tell when they were set.
TEST_F(SceneFixture, AwakeRunsOnceEveryFieldAndReferenceOfTheFileIsSet) {
    // The referring object comes first in the file; its targets are made after it.
    Write("scenes/Order.json", R"({"objects": [
      {"name": "A", "components": [{"type": "scene_test::AllKinds", "target": "B", "probe": "B"}]},
      {"name": "B", "components": [{"type": "scene_test::Probe", "value": 7}]},
      {"name": "Off", "active": false, "components": [{"type": "scene_test::Probe"}],
       "children": [{"name": "Below", "components": [{"type": "scene_test::Probe"}]}]}]})");
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Order"));
    auto* a = Find<AllKinds>("A");
    EXPECT_TRUE(a->targetSetInAwake);
    // 7 is the value B has in the file. A result of -1 would mean the reference was still empty
    // during Awake, and 0 that B's own fields had not been read yet.
    EXPECT_EQ(a->probeValueInAwake, 7);
    EXPECT_EQ(Find<Probe>("B")->awakes, 1);
    // Inactive objects (and what hangs below them) stay asleep until activated.
    auto* below = Find<Probe>("Off/Below");
    EXPECT_EQ(below->awakes, 0);
    // Below is switched on itself and sleeps because its parent is off. Activating the parent is
    // therefore enough to wake it, and the count must go from 0 to 1.
    EXPECT_TRUE(below->gameObject().activeSelf());
    h.world().ActiveScene().FindByPath("Off")->SetActive(true);
    EXPECT_EQ(below->awakes, 1);
}

// Runs a table of faulty files against one running scene. To add a fault, add a row: the loop
// wraps its objects in a scene file, loads it and compares the single error.
TEST_F(SceneFixture, EachLoadErrorNamesFileObjectAndFieldAndKeepsTheSceneRunning) {
    // The string "x" for the integer field value makes this prefab fail. The "broken prefab" row
    // expects the prefab's own message nested inside the scene's message.
    Write("prefabs/Broken.json",
          R"({"name": "Broken", "components": [{"type": "scene_test::Probe", "value": "x"}]})");
    struct Case {
        const char* label;
        // The JSON array that goes under "objects". Null selects the truncated text that is not
        // valid JSON.
        const char* objects;
        // Searched for anywhere in the error, so a row may give the full text from the file name
        // onward or just the part from the field on.
        const char* message;
    };
    const Case cases[] = {
        {"unknown component type",
         R"([{"name": "R", "children": [{"name": "C", "components": [{"type": "Nope"}]}]}])",
         R"(scenes/Bad.json: object "R/C", field "components[0].type": unknown component type "Nope")"},
        {"unknown field", R"([{"name": "R", "components": [{"type": "scene_test::Probe", "valu": 1}]}])",
         R"(scenes/Bad.json: object "R", component "scene_test::Probe", field "valu": unknown field)"},
        {"unknown nested field", R"([{"name": "R", "components": [{"type": "scene_test::AllKinds",
           "groups": [{}, {"strenght": 1}]}]}])",
         R"(scenes/Bad.json: object "R", component "scene_test::AllKinds", field "groups[1].strenght": unknown field)"},
        {"wrong value type",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "f": "abc"}]}])",
         R"(scenes/Bad.json: object "R", component "scene_test::AllKinds", field "f": expected a number, got "abc")"},
        {"wrong vector size",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "v3": [1, 2]}]}])",
         R"(field "v3": expected 3 numbers, got [1,2])"},
        {"fraction for an integer",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "i": 1.5}]}])",
         R"(field "i": expected a 32-bit integer, got 1.5)"},
        {"unknown enum name", R"([{"name": "R", "components": [{"type": "scene_test::AllKinds",
           "settings": {"mode": "Quick"}}]}])",
         R"(field "settings.mode": expected one of Slow, Fast, Wild, got "Quick")"},
        {"dangling reference",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "target": "R/Gone"}]}])",
         R"(scenes/Bad.json: object "R", component "scene_test::AllKinds", field "target": no object "R/Gone" in the file)"},
        {"reference to an object without the component",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "probe": "R"}]}])",
         R"(field "probe": object "R" has no scene_test::Probe component)"},
        {"unknown tag", R"([{"name": "R", "children": [{"name": "C", "tag": "Enemy"}]}])",
         R"(scenes/Bad.json: object "R/C", field "tag": unknown tag "Enemy" (not in project.json))"},
        {"unknown layer", R"([{"name": "R", "layer": "Walls"}])",
         R"(scenes/Bad.json: object "R", field "layer": unknown layer "Walls" (not in project.json))"},
        {"unknown object key", R"([{"name": "R", "actve": false}])",
         R"(object "R", field "actve": unknown field)"},
        {"unknown click method", R"([{"name": "R", "components": [{"type": "scene_test::AllKinds",
           "onClick": {"target": "R", "component": "scene_test::Probe", "method": "Pong"}}]}])",
         R"(field "onClick.method": no click method "Pong" registered for scene_test::Probe)"},
        {"missing asset",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "asset": "real/a.mat"}]}])",
         R"(field "asset": asset "real/a.mat" could not be loaded)"},
        {"broken prefab", R"([{"name": "R", "components": [{"type": "scene_test::AllKinds",
           "prefab": "prefabs/Broken.json"}]}])",
         R"(field "prefab": prefab "prefabs/Broken.json" does not load: prefabs/Broken.json: object "Broken", component "scene_test::Probe", field "value": expected a 32-bit integer, got "x")"},
        {"not JSON", nullptr, "scenes/Bad.json: not valid JSON"},
    };

    auto& keep = h.Create("Keep");
    // Gives the running scene a component of its own, so the baseline count covers something that
    // a failed load could wrongly remove.
    keep.AddComponent<Probe>();
    h.Step();
    const int components = h.world().ComponentCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null entry produces {"objects": [ with nothing closed, which breaks the parser before
        // any object is looked at.
        Write("scenes/Bad.json",
              c.objects ? std::string(R"({"objects": )") + c.objects + "}" : "{\"objects\": [");
        // Errors() collects everything in the log, so without this the expected count of 1 would
        // fail from the second row on.
        h.log.Clear();
        engine::SceneManager::LoadScene("Bad");
        // LoadScene just places a request; the load happens within this step, and its error can be
        // read after it.
        h.Step();
        auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        // rfind with start position 0 can match at the very beginning alone, which makes this a
        // "starts with" check.
        EXPECT_EQ(errors[0].rfind("Scene load failed: ", 0), 0u) << errors[0];
        // The running scene is untouched and nothing half-built is left behind.
        EXPECT_EQ(h.world().ActiveScene().FindByPath("Keep"), &keep);
        // Many of the faulty rows name valid components too. If a partly built scene kept its
        // components alive, the count would rise above the baseline.
        EXPECT_EQ(h.world().ComponentCount(), components);
    }
}

// The scene name "Nowhere" is turned into the path scenes/Nowhere.json, and the message has to
// show that path rather than the bare name.
TEST_F(SceneFixture, MissingSceneFileFailsWithItsPath) {
    EXPECT_FALSE(engine::SceneManager::LoadSceneNow("Nowhere"));
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/Nowhere.json"), std::string::npos) << errors[0];
}

TEST_F(SceneFixture, DumpPrintsTheSceneWithItsFieldsByName) {
    Write("scenes/Small.json", R"({"objects": [{"name": "Cam", "tag": "MainCamera",
      "components": [{"type": "scene_test::AllKinds", "mode": "Fast", "target": "Cam"}]}]})");
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Small"));
    std::string dump = engine::SceneSerializer::Dump(h.world().ActiveScene());
    EXPECT_EQ(dump.rfind("Scene \"Small\"\n", 0), 0u) << dump;
    // The dump is one header line followed by JSON. The text is cut at the first line break, and
    // the parser skips that break as whitespace.
    auto json = nlohmann::json::parse(dump.substr(dump.find('\n')));
    auto& component = json["objects"][0]["components"][0];
    EXPECT_EQ(json["objects"][0]["tag"], "MainCamera");
    EXPECT_EQ(component["type"], "scene_test::AllKinds");
    EXPECT_EQ(component["mode"], "Fast");
    // A reference is printed as the path of its object, the same form that scene files use.
    EXPECT_EQ(component["target"], "Cam");
    EXPECT_TRUE(component["prefab"].is_null());
}
