// VOX reader throughput, warm and cold, on generated and real files: "sculpted128", a generated
// sculpted model of about 850k voxels in a 128^3 box (bench/SculptedModel.h: what a level ships),
// "scan256", a generated stand-in for a scanned surface (a 256 x 256 height field 13 voxels thick,
// some 850k voxels in a 256 x 256 x 64 box, listed column by column as a converter writes them),
// "slab400k", 400k voxels in grid order in a thin slab, "hundredModels", a scene of a hundred small
// placed models, and the real files of ../shared/vox (read when the bench runs from the project root
// and they are there). "read/..." is the read alone, which lays out no voxel records (the game's grid
// conversion reads the file's own bytes); "records/..." is the read plus every model's Voxel records,
// what a caller that asks for them pays. Warm figures are Google Benchmark's (repeated reads in one
// process); cold figures, printed after them, are first reads in fresh processes (medians), with the
// page faults of that read. The allocator is the program's own (nothing counts allocations on the
// way); the memory figure is the heap a read file holds, per file byte, taken from malloc's
// statistics around one read (a 40-byte record for every 4 bytes of XYZI would make 10).
//
//   taskset -c 3 build/bin/vox_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench/ColdRuns.h"
#include "bench/SculptedModel.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <random>
#include <vector>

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

// A scanned surface: a 256 x 256 height field of rolling ground with ridges, 13 voxels thick, coloured
// from some two hundred palette entries by height and a speckle; column by column, z fastest.
std::vector<std::uint8_t> ScanFile() {
    Pelmaro::VoxWriter writer;
    std::vector<Pelmaro::VoxWriter::Cell> cells;
    cells.reserve(900000);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            const float height = 30.0f + 12.0f * std::sin(x * 0.041f) * std::cos(y * 0.053f) +
                                 6.0f * std::sin((x + y) * 0.13f) + 2.0f * std::sin(x * 0.71f - y * 0.37f);
            const int top = std::clamp(static_cast<int>(height), 13, 63);
            for (int z = top - 12; z <= top; ++z) {
                const unsigned speckle = (static_cast<unsigned>(x) * 73856093u) ^
                                         (static_cast<unsigned>(y) * 19349663u) ^
                                         (static_cast<unsigned>(z) * 83492791u);
                const int colour = 1 + (z * 3 + static_cast<int>(speckle % 7)) % 200;
                cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(z), static_cast<std::uint8_t>(colour)});
            }
        }
    writer.PlaceModel(writer.AddModel({256, 256, 64}, std::move(cells)), {0, 0, 32}, "scan");
    return writer.ToBytes();
}

const std::vector<std::uint8_t>& ScanBytes() {
    static const auto bytes = ScanFile();
    return bytes;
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

std::int64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

/// The heap one read of `bytes` holds while its file is alive, per file byte (outside the timed loop).
void ReportMemory(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    const std::int64_t before = HeapInUse();
    auto file = Pelmaro::Pelmaro::Read(bytes);
    const std::int64_t held = HeapInUse() - before;
    benchmark::DoNotOptimize(file);
    state.counters["heldBytesPerFileByte"] = static_cast<double>(held) / static_cast<double>(bytes.size());
    state.counters["fileKB"] = static_cast<double>(bytes.size()) / 1024.0;
}

const std::vector<std::uint8_t>& SculptedBytes() {
    static const auto bytes = bench::SculptedModelBytes(1.35f);
    return bytes;
}

/// Every model's Voxel records, made now if the read left them for later.
std::size_t LayOutRecords(const Pelmaro::Interfaces::IVoxFile& file) {
    std::size_t voxels = 0;
    for (const auto& model : file.Models()) voxels += model->Voxels().size();
    return voxels;
}

/// Repeated reads of `bytes`; with `records`, each read also lays out every model's records.
void ReadFile(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool records) {
    for (auto _ : state) {
        auto file = Pelmaro::Pelmaro::Read(bytes);
        if (records) benchmark::DoNotOptimize(LayOutRecords(*file));
        benchmark::DoNotOptimize(file);
    }
    if (!records) ReportMemory(state, bytes);
    std::size_t voxels = 0;
    const auto file = Pelmaro::Pelmaro::Read(bytes);
    for (const auto& model : file->Models()) voxels += model->VoxelCount();
    state.counters["voxels"] = static_cast<double>(voxels);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

const std::vector<std::uint8_t>& SlabBytes() {
    static const auto bytes = LargeFile(400000);
    return bytes;
}

BENCHMARK_CAPTURE(ReadFile, sculpted128, SculptedBytes(), false)
    ->Name("read/sculpted128")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, scan256, ScanBytes(), false)->Name("read/scan256")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, slab400k, SlabBytes(), false)
    ->Name("read/slab400k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, sculpted128, SculptedBytes(), true)
    ->Name("records/sculpted128")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, scan256, ScanBytes(), true)
    ->Name("records/scan256")
    ->Unit(benchmark::kMillisecond);

void BM_ReadHundredModels(benchmark::State& state) {
    auto bytes = HundredModelScene();
    for (auto _ : state) {
        auto file = Pelmaro::Pelmaro::Read(bytes);
        benchmark::DoNotOptimize(file);
    }
    ReportMemory(state, bytes);
    state.counters["models/s"] = benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_ReadHundredModels)->Name("read/hundredModels")->Unit(benchmark::kMicrosecond);

/// The real files saved by the format's own editor (../shared/vox from the project root), those
/// that are there: name and bytes.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> RealFiles() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const char* name : {"chr_knight", "test_groups", "test_multiple_model_scene"}) {
        std::ifstream in(std::string("../shared/vox/") + name + ".vox", std::ios::binary);
        if (!in) continue;
        files.emplace_back(name, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    return files;
}

/// Page faults of this process so far (minor ones: fresh pages).
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/// The first read of `bytes` in this process (with every model's records when `records`): its
/// time, its rate over the file's bytes and its page faults.
bench::Figures FirstRead(const std::vector<std::uint8_t>& bytes, bool records = false) {
    const long faultsBefore = PageFaults();
    const auto start = std::chrono::steady_clock::now();
    auto file = Pelmaro::Pelmaro::Read(bytes);
    if (records) benchmark::DoNotOptimize(LayOutRecords(*file));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long faults = PageFaults() - faultsBefore;
    benchmark::DoNotOptimize(file);
    return {{"ms", ms}, {"MB/s", static_cast<double>(bytes.size()) / 1e3 / ms}, {"faults", double(faults)}};
}

} // namespace

int main(int argc, char** argv) {
    bench::ColdRuns cold(argc, argv);
    // The file bytes are made before the clock starts, as a level has read them from storage.
    cold.Add("read/sculpted128", [] { return FirstRead(SculptedBytes()); });
    cold.Add("read/scan256", [] { return FirstRead(ScanBytes()); });
    cold.Add("read/slab400k", [] { return FirstRead(SlabBytes()); });
    cold.Add("records/sculpted128", [] { return FirstRead(SculptedBytes(), true); });
    cold.Add("records/scan256", [] { return FirstRead(ScanBytes(), true); });
    cold.Add("read/hundredModels", [] {
        auto figures = FirstRead(HundredModelScene());
        figures[1] = {"us", figures[0].second * 1000.0};
        return figures;
    });
    for (const auto& [name, bytes] : RealFiles())
        for (const bool records : {false, true}) {
            const std::string figure = (records ? "records/" : "read/") + name;
            cold.Add(figure, [name, records] {
                for (const auto& [found, fileBytes] : RealFiles())
                    if (found == name) return FirstRead(fileBytes, records);
                return bench::Figures{};
            });
            benchmark::RegisterBenchmark(figure.c_str(), [fileBytes = bytes,
                                                          records](benchmark::State& state) {
                ReadFile(state, fileBytes, records);
            })->Unit(benchmark::kMicrosecond);
        }
    if (cold.IsChild()) return cold.RunChild();
    bench::ColdRuns::StripFlags(argc, argv);
    std::printf("Files: sculpted128 %zu bytes, %zu voxels in a 128^3 box (generated sculpted model); scan256 "
                "%zu bytes, %zu voxels in a 256 x 256 x 64 box (generated scanned surface)\n",
                SculptedBytes().size(), Pelmaro::Pelmaro::Read(SculptedBytes())->Models()[0]->VoxelCount(),
                ScanBytes().size(), Pelmaro::Pelmaro::Read(ScanBytes())->Models()[0]->VoxelCount());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cold.Report(7);
    return 0;
}
