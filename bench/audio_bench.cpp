// Audio: offline mixing of many playing sources (sample frames per second), the object pool's
// get/release round trip, and a pooled PlaySound with its timed release.
#include "audio/SoundManager.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A sine at 0.125 radians per sample, about 439 Hz at this rate, peaking at 12000 to stay inside
// the 16-bit range. Two seconds make 44100 samples.
std::shared_ptr<engine::AudioClip> Tone(float seconds) {
    const int rate = 22050;
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(12000 * std::sin(0.125 * static_cast<double>(i)));
    return engine::AudioClip::Create("tone", std::move(s), 1, rate);
}

// Times Render alone: renderEachFrame is off and no world frame runs in the loop. The sources loop
// because a 2 s clip would otherwise run out after some 120 blocks and leave less to mix.
void BM_LoopbackMix(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    engine::AudioSettings settings;
    settings.output = engine::AudioOutput::Loopback;
    settings.renderEachFrame = false;
    auto& audio = engine::AudioService::Install(world, settings);
    auto clip = Tone(2.0f);
    for (int i = 0; i < state.range(0); ++i) {
        auto& go = world.ActiveScene().CreateGameObject("Source");
        // Spreads x over -3..3 and z over 1..5; source 9 lands at (-1, 0, 5). The farthest is
        // about 5.8 from the origin, well inside the maxDistance of 15.
        go.transform().SetPosition(
            {static_cast<float>(i % 7) - 3.0f, 0.0f, static_cast<float>(i % 5) + 1.0f});
        auto& source = go.AddComponent<engine::AudioSource>();
        source.clip = clip;
        source.loop = true;
        source.spatialBlend = 1.0f;
        source.rolloffMode = engine::AudioRolloffMode::Linear;
        source.maxDistance = 15.0f;
        source.Play();
    }
    const int frames = 735; // one 60 Hz game frame
    for (auto _ : state) benchmark::DoNotOptimize(audio.Render(frames));
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_LoopbackMix)->Arg(1)->Arg(32)->Arg(64);

// The callbacks are empty and the items plain ints, so the time is the pool's own bookkeeping.
// Eight items are out together before the first goes back.
void BM_PoolGetRelease(benchmark::State& state) {
    int next = 0;
    engine::ObjectPool<int> pool([&] { return next++; }, [](int&) {}, [](int&) {}, [](int&) {}, true, 16, 16);
    std::vector<int> out(8);
    for (auto _ : state) {
        for (int& v : out) v = pool.Get();
        for (int v : out) pool.Release(v);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
BENCHMARK(BM_PoolGetRelease);

void BM_PlaySound(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::World world;
    engine::AudioSettings settings;
    settings.output = engine::AudioOutput::Null;
    engine::AudioService::Install(world, settings);
    auto& go = world.ActiveScene().CreateGameObject("SoundManager");
    // Kept inactive until the sound list is filled, so that the manager finds "Explode" there when
    // it is activated.
    go.SetActive(false);
    auto& manager = go.AddComponent<SoundManager>();
    Sound boom;
    boom._name = "Explode";
    boom._clip = Tone(0.05f);
    boom._minPoolSize = 8;
    boom._maxPoolSize = 8;
    manager._sounds.push_back(boom);
    go.SetActive(true);
    // One frame before the loop keeps start-up work out of the timing.
    world.Frame(1.0f / 60.0f);
    for (auto _ : state) {
        // Four plays use half of the eight players. The frame then advances about 67 ms, past the
        // 50 ms clip, so the timed release is part of the cost measured.
        for (int i = 0; i < 4; ++i) manager.PlaySound("Explode", {0.0f, 0.0f, 1.0f});
        world.Frame(1.0f / 15.0f); // long enough for every player to come back
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_PlaySound);

} // namespace

BENCHMARK_MAIN();
