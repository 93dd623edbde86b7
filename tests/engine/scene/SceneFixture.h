/*
 * Supplies the component types and the test fixture shared by the scene tests. Each component
 * describes its fields through a Reflect function, and the names given there are the keys in scene
 * and prefab JSON. SetUp registers the types, writes project.json and mounts the folder; after
 * that a test writes its files, loads them and inspects the result with Find and Errors. Members
 * left out of Reflect record what happened at run time.
 */
#pragma once
// Test components covering every field kind, and a fixture that writes scene, prefab and project
// files into a temporary asset folder and mounts it.
#include "engine/assets/Assets.h"
#include "engine/core/Reflect.h"
#include "engine/scene/AssetLoaders.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/PrefabRef.h"
#include "engine/scene/SceneSerializer.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace scene_test {

enum class Mode { Slow, Fast, Wild };
// The names stand in the same order as the enumerators, so a new mode needs its name at the
// matching place. The unknown-name error lists them in this order too.
ENGINE_ENUM_NAMES(Mode, "Slow", "Fast", "Wild")

enum class Flag { Low = 1, High = 8 };
// Low is 1 and High is 8, so position in a list cannot give the value and each name is paired with
// its enumerator.
ENGINE_ENUM_VALUES(Flag, {"Low", Flag::Low}, {"High", Flag::High})

/// A settings group: loads as a nested object.
struct Settings {
    float strength = 30;
    // The tests rely on this default: a group that sets just strength must still have a count of
    // 2.
    int count = 2;
    Mode mode = Mode::Slow;
    std::vector<glm::vec3> points;
    void Reflect(engine::FieldVisitor& v) {
        v.Field("strength", strength);
        v.Field("count", count);
        v.Field("mode", mode);
        v.Field("points", points);
    }
};

/// An asset type only the tests load.
struct FakeAsset {
    std::string path;
};

class Probe : public engine::Component {
public:
    int value = 0;
    // pings and awakes are not in Reflect, so files cannot set them and each instance counts from
    // 0.
    int pings = 0;
    int awakes = 0;
    void Ping() { ++pings; }
    void Awake() override { ++awakes; }
    void Reflect(engine::FieldVisitor& v) { v.Field("value", value); }
};

/// Every field kind the loader knows.
class AllKinds : public engine::Component {
public:
    bool b = false;
    int i = 0;
    float f = 0;
    double d = 0;
    std::string s;
    glm::vec2 v2{0};
    glm::vec3 v3{0};
    engine::Color color{0};
    // The w part comes first, so this is the identity rotation.
    glm::quat q{1, 0, 0, 0};
    glm::ivec3 iv{0};
    Mode mode = Mode::Slow;
    Flag flag = Flag::Low;
    Settings settings;
    std::vector<int> ints;
    // std::vector<bool> hands out proxy objects instead of bool&, so it deserves a field of its
    // own beside ints.
    std::vector<bool> flags;
    std::vector<std::string> names;
    std::vector<Settings> groups;
    engine::Ref<engine::GameObject> target;
    engine::Ref<Probe> probe;
    std::vector<engine::Ref<engine::GameObject>> targets;
    engine::PrefabRef prefab;
    std::shared_ptr<FakeAsset> asset;
    engine::MethodCall onClick;

    // What Awake saw: fields and references of the whole file must already be set.
    bool targetSetInAwake = false;
    // -1 stands both for "Awake has not run" and for "probe was empty in Awake". It differs from
    // Probe's default of 0, so an unset reference can be told from an unset value.
    int probeValueInAwake = -1;
    void Awake() override {
        targetSetInAwake = static_cast<bool>(target);
        probeValueInAwake = probe ? probe->value : -1;
    }

    // A new field has to be listed here to be loaded and saved. The two Awake records are left out
    // on purpose, as a file has no say in them.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("b", b);
        v.Field("i", i);
        v.Field("f", f);
        v.Field("d", d);
        v.Field("s", s);
        v.Field("v2", v2);
        v.Field("v3", v3);
        v.Field("color", color);
        v.Field("q", q);
        v.Field("iv", iv);
        v.Field("mode", mode);
        v.Field("flag", flag);
        v.Field("settings", settings);
        v.Field("ints", ints);
        v.Field("flags", flags);
        v.Field("names", names);
        v.Field("groups", groups);
        v.Field("target", target);
        v.Field("probe", probe);
        v.Field("targets", targets);
        v.Field("prefab", prefab);
        v.Field("asset", asset);
        v.Field("onClick", onClick);
    }
};

/// A component without a Reflect member, described by a free function (as engine components are).
class Plain : public engine::Component {
public:
    float speed = 1;
};
// Inline because several test sources include this header and each would otherwise define the
// function.
inline void Reflect(Plain& p, engine::FieldVisitor& v) {
    v.Field("speed", p.speed);
}

class SceneFixture : public ::testing::Test {
protected:
    // The cache is cleared here and again in TearDown. Tests reuse paths such as
    // prefabs/Bomb.json, and a template already read is not read again when its file changes.
    void SetUp() override {
        engine::ComponentRegistry::Register<Probe>("scene_test::Probe");
        engine::ComponentRegistry::Register<AllKinds>("scene_test::AllKinds");
        engine::ComponentRegistry::RegisterMethod<Probe>("Ping", &Probe::Ping);
        engine::AssetLoaders::Register<FakeAsset>([](const std::string& path) {
            // Paths under "fake/" load and others give null, which is how "real/a.mat" produces
            // the missing-asset error.
            return path.rfind("fake/", 0) == 0 ? std::make_shared<FakeAsset>(FakeAsset{path}) : nullptr;
        });
        // The order of the layers matters: the blank entry holds index 3, which makes Water 4 and
        // UI 5.
        Write("project.json", R"({"tags": ["Untagged", "MainCamera", "OrbitObj"],
                                 "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"]})");
        engine::Assets::Mount(folder.Path().string());
        engine::SceneSerializer::ClearCache();
    }
    void TearDown() override {
        engine::Assets::Unmount();
        engine::SceneSerializer::ClearCache();
    }
    void Write(const std::string& path, const std::string& text) { folder.Write(path, text); }
    /// The error lines logged so far.
    std::vector<std::string> Errors() const {
        // Covers the whole log since it was last cleared and skips warnings and other levels.
        std::vector<std::string> out;
        for (auto& line : h.log.Lines())
            if (line.level == engine::LogLevel::Error) out.push_back(line.message);
        return out;
    }
    template <class T> T* Find(const std::string& path) {
        engine::GameObject* o = h.world().ActiveScene().FindByPath(path);
        // Null means either that the path has no object or that the object lacks the component.
        // Just the active scene is searched.
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Declared before the harness, so it is destroyed after it and the files outlive the engine
    // that uses them.
    testing_support::TempFolder folder;
    testing_support::EngineHarness h;
};

} // namespace scene_test
