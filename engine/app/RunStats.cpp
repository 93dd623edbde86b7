#include "engine/app/RunStats.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <string>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

/// Times the frame from one EndFrame to the next and notes scene changes.
class RunStatsService : public WorldService {
public:
    explicit RunStatsService(RunStats& stats) : stats(stats) {}

    void SceneUnloading(World&, Scene&) override { sceneChanged = true; }

    void BeginFrame(World& world) override {
        if (!last) last = Clock::now(); // the first frame is timed from its own start
        NoteSceneChange(world);
    }

    void EndFrame(World& world) override {
        const auto now = Clock::now();
        if (last) stats.AddFrame(std::chrono::duration<double>(now - *last).count());
        last = now;
        NoteSceneChange(world);
    }

private:
    // A scene switched in a frame shows at that frame's end; the scene loaded before the loop, at the
    // start of the first frame. Either way its components have not started yet, so nothing of its
    // own build runs and the figures show what the scene before left behind.
    void NoteSceneChange(World& world) {
        if (!sceneChanged) return;
        sceneChanged = false;
        stats.PrintSceneLine(world);
    }

    RunStats& stats;
    std::optional<Clock::time_point> last;
    bool sceneChanged = false;
};

int CountObjects(World& world) {
    int count = 0;
    for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
        for (const auto& object : scene->Objects()) count += object != nullptr;
    return count;
}

double Megabytes(std::int64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

std::unique_ptr<WorldService> RunStats::MakeService() {
    return std::make_unique<RunStatsService>(*this);
}

void RunStats::AddFrame(double seconds) {
    const double ms = seconds * 1000.0;
    const int bucket = std::clamp(static_cast<int>(ms / kBucketMs), 0, kBuckets - 1);
    ++histogram[static_cast<std::size_t>(bucket)];
    ++frames;
    maxMs = std::max(maxMs, ms);
}

double RunStats::PercentileMs(double fraction) const {
    if (frames == 0) return 0;
    // The smallest bucket whose running count reaches the fraction; reported at the bucket's top.
    const double wanted = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(frames);
    std::uint64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += histogram[static_cast<std::size_t>(i)];
        if (static_cast<double>(seen) >= wanted && seen > 0) return std::min((i + 1) * kBucketMs, maxMs);
    }
    return maxMs;
}

void RunStats::PrintSceneLine(World& world) {
    std::fprintf(out,
                 "stats: scene %s at frame %ld: objects %d, components %d, engine objects %lld, job buffers %ld, "
                 "rss %.1f MB, heap in use %.1f MB\n",
                 world.ActiveScene().name().c_str(), frames, CountObjects(world), world.ComponentCount(),
                 static_cast<long long>(Object::LiveCount()), JobAllocations::LiveTotal(), Megabytes(ResidentBytes()),
                 Megabytes(HeapInUseBytes()));
    std::fflush(out);
}

void RunStats::PrintExit(World& world) {
    std::fprintf(out,
                 "stats: exit: frames %ld, frame ms p50 %.2f p99 %.2f max %.2f; objects %d, components %d, job "
                 "buffers %ld; rss %.1f MB (peak %.1f MB)\n",
                 frames, PercentileMs(0.5), PercentileMs(0.99), maxMs, CountObjects(world), world.ComponentCount(),
                 JobAllocations::LiveTotal(), Megabytes(ResidentBytes()), Megabytes(PeakResidentBytes()));
    std::fflush(out);
}

void RunStats::PrintAfterTeardown() {
    std::fprintf(out, "stats: after teardown: job buffers %ld, engine objects %lld\n", JobAllocations::LiveTotal(),
                 static_cast<long long>(Object::LiveCount()));
    std::fflush(out);
}

std::int64_t RunStats::ResidentBytes() {
    return platform::ResidentBytes();
}

std::int64_t RunStats::HeapInUseBytes() {
    return platform::HeapInUseBytes();
}

std::int64_t RunStats::PeakResidentBytes() {
    return platform::PeakResidentBytes();
}

} // namespace engine
