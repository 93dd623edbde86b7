// Scene building from parsed files, prefab instantiation and live copies, in objects per second.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneSerializer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Nested value inside Block, so one level of recursion through Reflect is part of what gets
// measured.
struct Group {
    float strength = 30;
    int count = 2;
    void Reflect(engine::FieldVisitor& v) {
        v.Field("strength", strength);
        v.Field("count", count);
    }
};

// Test component with one field of each kind: number, vector, string, nested struct and object
// reference. The keys in Reflect must match those SceneText writes.
class Block : public engine::Component {
public:
    float mass = 1;
    glm::vec3 size{1};
    std::string label;
    Group group;
    engine::Ref<engine::GameObject> neighbour;
    void Reflect(engine::FieldVisitor& v) {
        v.Field("mass", mass);
        v.Field("size", size);
        v.Field("label", label);
        v.Field("group", group);
        v.Field("neighbour", neighbour);
    }
};

// Builds JSON for `objects` root entries, each with one Block and one child "Part", so 100 entries
// describe 200 game objects. Every neighbour names "B0", including the one in B0 itself.
std::string SceneText(int objects) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < objects; ++i) {
        if (i) text += ",";
        text += R"({"name": "B)" + std::to_string(i) + R"(", "transform": {"position": [1, 2, 3]},
          "components": [{"type": "Block", "mass": 2.5, "size": [1, 2, 3], "label": "block",
                          "group": {"strength": 5}, "neighbour": "B0"}],
          "children": [{"name": "Part"}]})";
    }
    return text + "]}";
}

void BM_BuildScene(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    // The name has to equal the "type" string in SceneText.
    engine::ComponentRegistry::Register<Block>("Block");
    engine::World world;
    std::string error;
    // Parsed once before the loop, so the timing covers building, swapping in and activating the
    // scene, but not reading JSON.
    auto parsed =
        engine::SceneSerializer::Parse(SceneText(static_cast<int>(state.range(0))), "bench.json", error);
    for (auto _ : state) {
        auto built = engine::SceneSerializer::Build(parsed, "Bench");
        world.SetActiveScene(std::move(built->scene));
        built->Activate();
    }
    // Times 2 because each entry also creates its "Part" child: Arg(1000) counts 2000 objects per
    // iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_BuildScene)->Arg(100)->Arg(1000);

engine::GameObject& MakeTemplate(engine::World& world) {
    auto& original = world.ActiveScene().CreateGameObject("Template");
    // The reference points back at the template itself, so the copied hierarchy contains a link to
    // its own root.
    original.AddComponent<Block>().neighbour = original;
    world.ActiveScene().CreateGameObject("Part").transform().SetParent(&original.transform());
    return original;
}

void BM_CopyObject(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::ComponentRegistry::Register<Block>("Block");
    engine::World world;
    // A pointer because the template lives in the active scene and must be replaced whenever that
    // scene is swapped.
    engine::GameObject* original = &MakeTemplate(world);
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::SceneSerializer::Copy(*original, nullptr));
        if (++made % 1000 == 0) { // keep the scene small so that the copies measure, not the growth
            state.PauseTiming();
            world.SetActiveScene(std::make_unique<engine::Scene>("Fresh"));
            original = &MakeTemplate(world);
            state.ResumeTiming();
        }
    }
    // Counts copied roots only; their "Part" children are not included, unlike in BM_BuildScene.
    state.SetItemsProcessed(made);
}
BENCHMARK(BM_CopyObject);

} // namespace

BENCHMARK_MAIN();
