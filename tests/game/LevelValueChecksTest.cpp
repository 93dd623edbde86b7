// Level values that load but cannot work in play: each is one warning at load naming the scene,
// the object, the component and the field, the value stays as written, and strict checks turn the
// warnings into a failed load.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneSerializer.h"
#include "game/bombs/Demo_Bomb.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/outcome/FinalSequence.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A small bomb level: the bomb, its placer and the goal zone, with one field overridden.
std::string LevelText(const std::string& bomb, const std::string& placer, const std::string& zone) {
    // An override is added as a second copy of a key that already stands in the same object, as in
    // "radius": 8 followed by "radius": -5, and the later one is the value that loads. The bomb
    // and placer fragments therefore begin with a comma, while the zone fragment comes before
    // "components" and has to end with one.
    return R"({"objects": [
      {"name": "Bomb", "components": [{"type": "Trelvik::Demo_Bomb", "radius": 8, "force": 600,
                                        "triggerDelay": 3)" +
           bomb + R"(}]},
      {"name": "Placer", "components": [{"type": "ObjectPlacement", "objectToPlace": "Bomb",
                                          "bombCount": 3)" +
           placer + R"(}]},
      {"name": "GoalZone", )" +
           zone + R"( "components": [
          {"type": "engine::BoxCollider", "size": [13, 12, 18], "isTrigger": true},
          {"type": "FinalSequence"}]}]})";
}

// Builds a small scene from JSON text and reads the verdict on its values from the harness log.
class LevelValueChecks : public testing::Test {
protected:
    void SetUp() override {
        // The type names in the JSON are looked up in the registry, so the engine's and the game's
        // components must be registered before a scene is built.
        engine::RegisterEngineComponents();
        engine::ComponentRegistry::Register<ObjectPlacement>("ObjectPlacement");
        engine::ComponentRegistry::Register<Trelvik::Demo_Bomb>("Trelvik::Demo_Bomb");
        engine::ComponentRegistry::Register<FinalSequence>("FinalSequence");
    }
    // The strict flag is static and would carry over into later tests. Resetting it here also
    // covers a test that stops early at a failed ASSERT.
    void TearDown() override { engine::SceneSerializer::SetStrictChecks(false); }

    std::optional<engine::BuiltScene> Load(const std::string& text) {
        std::string error;
        auto file = engine::SceneSerializer::Parse(text, "scenes/Tiny.json", error);
        EXPECT_NE(file, nullptr) << error;
        // The result is empty when the scene is refused. The name given here is the one the
        // warnings quote, not the path passed to Parse.
        return engine::SceneSerializer::Build(file, "Tiny");
    }
    testing_support::EngineHarness h;
};

TEST_F(LevelValueChecks, TheShippedValuesLoadWithoutAWarning) {
    ASSERT_TRUE(Load(LevelText("", "", "")));
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning), 0);
}

struct BadValue {
    const char* name;
    std::string bomb, placer, zone;
    const char* where; ///< object, component and field the warning names
};

TEST_F(LevelValueChecks, EachValueThatCannotWorkIsOneWarningNamingItsPlaceAndTheValueIsKept) {
    const std::string bombAt = R"(object "Bomb", component "Trelvik::Demo_Bomb", field )";
    const std::string zoneAt = R"(object "GoalZone", component "FinalSequence", field )";
    const std::string placerAt = R"(object "Placer", component "ObjectPlacement", field "bombCount")";
    // The zone cases change the scale, yet the warning names the box size, because the check looks
    // at the size after scaling: 12 * 0 = 0 in y for the flat zone, 13 * -1 = -13 in x for the
    // inverted one.
    const BadValue cases[] = {
        {"no bombs", "", R"(, "bombCount": 0)", "", ""},
        {"negative bombs", "", R"(, "bombCount": -1)", "", ""},
        {"negative radius", R"(, "radius": -5)", "", "", "\"radius\""},
        {"zero radius", R"(, "radius": 0)", "", "", "\"radius\""},
        {"vanishing radius", R"(, "radius": 1e-30)", "", "", "\"radius\""},
        {"negative force", R"(, "force": -600)", "", "", "\"force\""},
        {"huge force", R"(, "force": 1e30)", "", "", "\"force\""},
        {"endless countdown", R"(, "triggerDelay": 1e9)", "", "", "\"triggerDelay\""},
        {"flat goal zone", "", "", R"("transform": {"scale": [1, 0, 1]},)", "\"size.y\""},
        {"inverted goal zone", "", "", R"("transform": {"scale": [-1, 1, 1]},)", "\"size.x\""},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the count to this case, so exactly one warning is expected and the last log line
        // is that warning.
        h.log.Clear();
        auto built = Load(LevelText(c.bomb, c.placer, c.zone));
        ASSERT_TRUE(built) << "a value that cannot work still loads";
        ASSERT_EQ(h.log.Count(engine::LogLevel::Warning), 1);
        const std::string& line = h.log.Lines().back().message;
        // Picks the expected place from the fragment the case fills in. The placer text already
        // contains its field, so where is added for bomb and zone cases and not used for placer
        // ones.
        const std::string at = c.placer.empty() ? (c.zone.empty() ? bombAt : zoneAt) + c.where : placerAt;
        EXPECT_NE(line.find("Scene \"Tiny\": " + at), std::string::npos) << line;
        EXPECT_NE(line.find("(the value is kept)"), std::string::npos) << line;
    }
    auto built = Load(LevelText(R"(, "radius": -5)", "", ""));
    ASSERT_TRUE(built);
    // The bomb is the first object in the text and so the first root object. Its radius must come
    // through as -5, neither clamped nor set back to a default.
    auto* bomb = built->scene->RootObjects().front()->GetComponent<Trelvik::Demo_Bomb>();
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->radius, -5.0f);
}

TEST_F(LevelValueChecks, AGoalZoneWithoutATriggerBoxIsNamed) {
    // The box has a valid size but no isTrigger, so what is reported is the missing trigger and
    // not a bad value.
    const std::string text = R"({"objects": [{"name": "GoalZone", "components": [
        {"type": "engine::BoxCollider", "size": [4, 4, 4]}, {"type": "FinalSequence"}]}]})";
    ASSERT_TRUE(Load(text));
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning, "no trigger box collider"));
}

TEST_F(LevelValueChecks, StrictChecksTurnTheWarningsIntoAFailedLoad) {
    engine::SceneSerializer::SetStrictChecks(true);
    EXPECT_TRUE(Load(LevelText("", "", ""))) << "a level that can work loads under strict checks";
    // Two bad fields in one component give two errors and a summary that counts both, so checking
    // goes on after the first. In strict mode they are logged as errors in place of warnings, and
    // no scene is returned.
    auto built = Load(LevelText(R"(, "radius": -5, "force": 1e30)", "", ""));
    EXPECT_FALSE(built);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error, "field \"radius\""), 1);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error, "field \"force\""), 1);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "2 field value(s) cannot work"));
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning), 0);
}

} // namespace
