// One frame of the engine loop over 10,000 components with an empty Update and 1,000 running
// sequences (each waiting for the next frame), on the main thread.
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

namespace {

struct EmptyUpdate : engine::Component {
    void Update() override {}
};

struct Ticker : engine::Component {
    long ticks = 0;
    engine::Sequence Tick() {
        for (;;) {
            ++ticks;
            co_await engine::NextFrame();
        }
    }
};

void BM_Frame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    const int components = static_cast<int>(state.range(0));
    const int sequences = static_cast<int>(state.range(1));
    for (int i = 0; i < components; ++i)
        world.ActiveScene().CreateGameObject("c").AddComponent<EmptyUpdate>();
    for (int i = 0; i < sequences; ++i) {
        auto& t = world.ActiveScene().CreateGameObject("s").AddComponent<Ticker>();
        t.StartSequence(t.Tick());
    }
    world.Frame(1.0f / 60.0f); // the Start pass
    for (auto _ : state) world.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * (components + sequences));
    state.SetLabel("Time column = cost of one frame");
}
BENCHMARK(BM_Frame)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
