#pragma once
// What `demolition --stats` reports: frame times (p50, p99, max), the live game objects, components
// and job buffers, and the process's resident memory. A line at every scene change lets a soak run
// compare one level's figures loop after loop; the exit lines give the totals, and the last one,
// printed once the world is gone, must show no job buffer left.
//
//   engine::RunStats stats;                   // outlives the world
//   world.AddService(stats.MakeService());    // added last: its EndFrame closes the frame
//   ... run ...
//   stats.PrintExit(world);
//   // world destroyed
//   stats.PrintAfterTeardown();
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace engine {

class World;
class WorldService;

class RunStats {
public:
    explicit RunStats(std::FILE* out = stdout) : out(out) {}

    /// The frame service that feeds these stats; it refers to this object, which must outlive it.
    std::unique_ptr<WorldService> MakeService();

    /// Records one frame's wall time in seconds (the service calls it at the end of every frame).
    void AddFrame(double seconds);
    long Frames() const { return frames; }
    /// Frame time below which `fraction` (0..1) of the frames fall, in milliseconds (bucket
    /// resolution 0.05 ms; 0 before any frame).
    double PercentileMs(double fraction) const;
    double MaxMs() const { return maxMs; }

    /// "stats: scene Level01 at frame 120: objects 34, components 80, engine objects 130, job buffers
    /// 0, rss 142.3 MB, heap in use 61.0 MB". Objects are the scenes' game objects; engine objects
    /// count every engine::Object alive (meshes, materials and textures too). The heap figure is
    /// what the program holds from malloc: resident memory that grows while it stays flat is memory
    /// the allocator keeps for reuse, not a leak.
    void PrintSceneLine(World& world);
    /// "stats: exit: frames ..., frame ms p50 ... p99 ... max ...; objects ..., components ...,
    /// job buffers ...; rss ... MB (peak ... MB)".
    void PrintExit(World& world);
    /// "stats: after teardown: job buffers 0, engine objects 3": what outlived the world (shared
    /// assets the caches hold until the process ends are still counted).
    void PrintAfterTeardown();

    /// Resident set size and its peak, in bytes, from the platform layer (0 where the system does not tell).
    static std::int64_t ResidentBytes();
    static std::int64_t PeakResidentBytes();
    /// Bytes handed out by malloc and not yet freed, over every arena (0 where unknown).
    static std::int64_t HeapInUseBytes();

private:
    static constexpr double kBucketMs = 0.05;
    static constexpr int kBuckets = 10000; ///< up to 500 ms; longer frames count in the last bucket

    std::FILE* out;
    std::array<std::uint32_t, kBuckets> histogram{};
    long frames = 0;
    double maxMs = 0;
};

} // namespace engine
