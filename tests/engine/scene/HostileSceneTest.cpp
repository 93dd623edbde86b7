// Scene and prefab files made to hurt the loader: numbers beyond the float and double ranges,
// nesting far past any level design, huge names, values nested a hundred thousand deep. Each is
// refused with one short error naming the file and where, and the running scene stays.
#include "SceneFixture.h"

#include "engine/scene/SceneManager.h"

#include <string>

using namespace scene_test;

namespace {

/// Objects nested `depth` levels through "children", each named `name` + its level.
std::string NestedObjects(int depth, const std::string& name) {
    // The opening and closing halves grow together, so the brackets match at any depth.
    // NestedObjects(2, "n") gives a list holding n0, whose children list holds n1, whose own list
    // is empty.
    std::string open, close;
    for (int level = 0; level < depth; ++level) {
        open += R"({"name": ")" + name + std::to_string(level) + R"(", "children": [)";
        close += "]}";
    }
    // The innermost object closes its list empty.
    return "[" + open + close + "]";
}

// Wraps inner in depth pairs of brackets: Nested(3, "1") gives [[[1]]]. An empty inner leaves an
// empty list in the middle.
std::string Nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

} // namespace

TEST_F(SceneFixture, HostileSceneFilesAreRefusedWithOneShortError) {
    struct Case {
        const char* label;
        std::string objects;
        std::string message; ///< part of the one error line
    };
    // The numbers fail at different stages. 1e999 does not fit a double and is refused as JSON,
    // while 1e300 parses but exceeds the float limit of about 3.4e38. 4294967296 is 2 to the power
    // 32, too large for a 32-bit int. With 257 levels, n255 is the 256th object, and the error
    // names it because its child would be one level too deep.
    const Case cases[] = {
        {"a number beyond double range", R"([{"name": "R", "transform": {"position": [1e999, 0, 0]}}])",
         "scenes/Bad.json: not valid JSON"},
        {"a position beyond float range", R"([{"name": "R", "transform": {"position": [1e300, 0, 0]}}])",
         R"(scenes/Bad.json: object "R", field "transform.position": a number is too large for a float, got [1e+300,0,0])"},
        {"a float field beyond float range",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "f": -1e39}]}])",
         R"(field "f": a number is too large for a float, got -1e+39)"},
        {"a vector component beyond float range",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "v3": [0, 1e40, 0]}]}])",
         R"(field "v3": a number is too large for a float, got [0,1e+40,0])"},
        {"an integer vector component beyond int range",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "iv": [0, 4294967296, 0]}]}])",
         R"(field "iv": expected 3 integers, got [0,4294967296,0])"},
        {"children ten thousand deep", NestedObjects(10000, "n"),
         R"(scenes/Bad.json: object "n0/n1/n2/)"},
        {"children one level past the limit", NestedObjects(257, "n"),
         R"(/n255", field "children": objects are nested deeper than 256 levels)"},
        {"a wrong-typed value a hundred thousand deep", R"([)" + Nested(100000, "") + "]",
         R"(scenes/Bad.json: root: expected an object, got [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...)"},
        {"a deep wrong-typed field value",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "s": )" + Nested(100000, "1") + "}]}]",
         R"(field "s": expected a string, got [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...)"},
        {"a huge name in a wrong-typed value",
         R"([{"name": "R", "components": [{"type": "scene_test::AllKinds", "b": {")" + std::string(1 << 20, 'k') +
             R"(": 1}}]}])",
         R"(field "b": expected true or false, got {"kkkkkkkkkkkkkkk)"},
    };

    // This object stands for the running scene. It is stepped once before the components are
    // counted, so the count below is a settled one.
    auto& keep = h.Create("Keep");
    keep.AddComponent<Probe>();
    h.Step();
    const int components = h.world().ComponentCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Write("scenes/Bad.json", R"({"objects": )" + c.objects + "}");
        // The log is emptied after the file is written and before the load, so the single error
        // expected below can only belong to this case.
        h.log.Clear();
        EXPECT_FALSE(engine::SceneManager::LoadSceneNow("Bad"));
        auto errors = Errors();
        // Failure output is cut to 2000 characters because these files hold up to a megabyte of
        // text, which a faulty message might repeat.
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors).substr(0, 2000);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0].substr(0, 2000);
        EXPECT_LT(errors[0].size(), 4000u) << "the message stays short";
        EXPECT_EQ(h.world().ActiveScene().FindByPath("Keep"), &keep);
        // An unchanged count shows that a refused load left no half-built components behind.
        EXPECT_EQ(h.world().ComponentCount(), components);
    }
}

// Together with the 257-level case above this pins the limit from both sides: 256 levels load and
// one more is refused.
TEST_F(SceneFixture, DeepestAllowedNestingWithLongNamesLoads) {
    // 256 levels of 4 KB names: a path that is rebuilt for every level would copy half a gigabyte.
    const std::string name(4096, 'x');
    Write("scenes/Deep.json", R"({"objects": )" + NestedObjects(256, name) + "}");
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Deep")) << testing::PrintToString(Errors()).substr(0, 500);
    int depth = 0;
    // The walk follows the first child from the root down and counts the root itself, so a chain
    // of 256 objects gives 256.
    for (engine::Transform* t = &h.world().ActiveScene().RootObjects().front()->transform(); t;
         t = t->childCount() ? t->GetChild(0) : nullptr)
        ++depth;
    EXPECT_EQ(depth, 256);
}

// A prefab named by a component field obeys the same depth limit as a scene, and its failure fails
// the whole scene load.
TEST_F(SceneFixture, PrefabNestedTooDeepFailsTheSceneThatNamesIt) {
    std::string prefab = NestedObjects(300, "p");
    // NestedObjects returns a list, so its first and last characters, the outer brackets, are cut
    // off to leave the one object.
    Write("prefabs/Deep.json", prefab.substr(1, prefab.size() - 2)); // one object, not a list
    Write("scenes/Bad.json", R"({"objects": [{"name": "R", "components": [{"type": "scene_test::AllKinds",
        "prefab": "prefabs/Deep.json"}]}]})");
    EXPECT_FALSE(engine::SceneManager::LoadSceneNow("Bad"));
    auto errors = Errors();
    // The prefab's own error is folded into the scene's message, so there is one line that names
    // both the prefab and the place inside it, not two separate errors.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(R"(prefab "prefabs/Deep.json" does not load: prefabs/Deep.json: object "p0/p1/)"),
              std::string::npos)
        << errors[0].substr(0, 500);
    EXPECT_NE(errors[0].find("nested deeper than 256 levels"), std::string::npos);
}
