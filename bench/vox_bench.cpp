// VOX reader throughput: a large file (one big model) in MB/s of file, and a scene of a hundred
// placed models in models/s. Every allocation made during a read is counted, so the report also
// shows how many bytes the reader allocates per file byte (the voxel records alone are 14: a 16-byte
// raw voxel and a 40-byte voxel for every 4 bytes of XYZI, plus the 1-byte content copy).
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"

#include <benchmark/benchmark.h>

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

void BM_ReadLargeFile(benchmark::State& state) {
    auto bytes = LargeFile(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_ReadLargeFile)->Arg(400000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadHundredModels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
