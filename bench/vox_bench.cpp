// VOX reader throughput on three files: "sculpted128", a generated sculpted model of about 850k
// voxels in a 128^3 box (bench/SculptedModel.h: what a level ships), "slab400k", 400k voxels in
// grid order in a thin slab, and "hundredModels", a scene of a hundred small placed models. Warm
// figures are Google Benchmark's (repeated reads in one process); cold figures, printed after them,
// are first reads in fresh processes (medians). Every allocation made during a read is counted, so
// the report also shows how many bytes the reader allocates per file byte (the voxel records are
// 10: a 40-byte voxel for every 4 bytes of XYZI, plus the 1-byte content copy).
//
//   taskset -c 3 build/bin/vox_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench/ColdRuns.h"
#include "bench/SculptedModel.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
std::size_t allocatedBytes = 0;
std::size_t allocationCount = 0;
} // namespace

// Counting replacements of the global allocation functions (array forms forward to these).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocatedBytes += size;
    ++allocationCount;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// A solid-ish block with random holes: about `voxels` cells of a 256-cube model, random colours.
std::vector<std::uint8_t> LargeFile(int voxels) {
    Pelmaro::VoxWriter writer;
    std::mt19937 random(7);
    std::vector<Pelmaro::VoxWriter::Cell> cells;
    cells.reserve(voxels);
    for (int z = 0; z < 256 && static_cast<int>(cells.size()) < voxels; ++z)
        for (int y = 0; y < 256 && static_cast<int>(cells.size()) < voxels; ++y)
            for (int x = 0; x < 256 && static_cast<int>(cells.size()) < voxels; ++x)
                if (random() % 4 != 0)
                    cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                     static_cast<std::uint8_t>(z),
                                     static_cast<std::uint8_t>(1 + random() % 255)});
    int model = writer.AddModel({256, 256, 256}, std::move(cells));
    writer.PlaceModel(model, {0, 0, 128}, "block");
    return writer.ToBytes();
}

// A hundred small models, each placed once under the root group.
std::vector<std::uint8_t> HundredModelScene() {
    Pelmaro::VoxWriter writer;
    for (int m = 0; m < 100; ++m) {
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        for (int i = 0; i < 64; ++i)
            cells.push_back({static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i / 8),
                             static_cast<std::uint8_t>(m % 8), static_cast<std::uint8_t>(1 + (i + m) % 255)});
        int model = writer.AddModel({8, 8, 8}, std::move(cells));
        writer.PlaceModel(model, {(m % 10) * 10, (m / 10) * 10, 0}, "part" + std::to_string(m));
    }
    return writer.ToBytes();
}

void ReportMemory(benchmark::State& state, std::size_t fileBytes, std::size_t bytes, std::size_t count) {
    auto reads = static_cast<double>(state.iterations());
    state.counters["fileMB"] = benchmark::Counter(static_cast<double>(fileBytes) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocBytesPerFileByte"] =
        static_cast<double>(bytes) / reads / static_cast<double>(fileBytes);
    state.counters["allocsPerRead"] = static_cast<double>(count) / reads;
    state.counters["fileKB"] = static_cast<double>(fileBytes) / 1024.0;
}

const std::vector<std::uint8_t>& SculptedBytes() {
    static const auto bytes = bench::SculptedModelBytes(1.35f);
    return bytes;
}

void ReadFile(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::size_t voxels = 0;
    std::size_t before = allocatedBytes, beforeCount = allocationCount;
    for (auto _ : state) {
        auto file = Pelmaro::Pelmaro::Read(bytes);
        voxels = file->Models()[0]->Voxels().size();
        benchmark::DoNotOptimize(file);
    }
    ReportMemory(state, bytes.size(), allocatedBytes - before, allocationCount - beforeCount);
    state.counters["voxels"] = static_cast<double>(voxels);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_ReadSculpted128(benchmark::State& state) {
    ReadFile(state, SculptedBytes());
}
BENCHMARK(BM_ReadSculpted128)->Name("read/sculpted128")->Unit(benchmark::kMillisecond);

void BM_ReadSlab(benchmark::State& state) {
    static const auto bytes = LargeFile(400000);
    ReadFile(state, bytes);
}
BENCHMARK(BM_ReadSlab)->Name("read/slab400k")->Unit(benchmark::kMillisecond);

void BM_ReadHundredModels(benchmark::State& state) {
    auto bytes = HundredModelScene();
    std::size_t before = allocatedBytes, beforeCount = allocationCount;
    for (auto _ : state) {
        auto file = Pelmaro::Pelmaro::Read(bytes);
        benchmark::DoNotOptimize(file);
    }
    ReportMemory(state, bytes.size(), allocatedBytes - before, allocationCount - beforeCount);
    state.counters["models/s"] = benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_ReadHundredModels)->Name("read/hundredModels")->Unit(benchmark::kMicrosecond);

/// The first read of `bytes` in this process: its time and its rate over the file's bytes.
bench::Figures FirstRead(const std::vector<std::uint8_t>& bytes) {
    const auto start = std::chrono::steady_clock::now();
    auto file = Pelmaro::Pelmaro::Read(bytes);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(file);
    return {{"ms", ms}, {"MB/s", static_cast<double>(bytes.size()) / 1e3 / ms}};
}

} // namespace

int main(int argc, char** argv) {
    bench::ColdRuns cold(argc, argv);
    // The file bytes are made before the clock starts, as a level has read them from storage.
    cold.Add("read/sculpted128", [] { return FirstRead(SculptedBytes()); });
    cold.Add("read/slab400k", [] { return FirstRead(LargeFile(400000)); });
    cold.Add("read/hundredModels", [] {
        auto figures = FirstRead(HundredModelScene());
        figures[0].first = "ms";
        figures[1] = {"us", figures[0].second * 1000.0};
        return figures;
    });
    if (cold.IsChild()) return cold.RunChild();
    bench::ColdRuns::StripFlags(argc, argv);
    std::printf("Files: sculpted128 %zu bytes, %zu voxels in a 128^3 box (generated sculpted model)\n",
                SculptedBytes().size(),
                Pelmaro::Pelmaro::Read(SculptedBytes())->Models()[0]->Voxels().size());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cold.Report(7);
    return 0;
}
