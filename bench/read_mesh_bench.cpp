// VOX read, model-to-grid and mesh build timed by one plain program (no benchmark library), built
// natively and for the browser (run under node), so that both targets time the same code on the same
// data and their figures stand side by side (scripts/web-budgets.sh does that). The data:
// "sculpted128", the generated sculpted level model of vox_bench and mesher_bench (bench/SculptedModel.h,
// about 850k voxels in 128^3), and the real files of ../shared/vox when they are there (both read,
// the one-model knight meshed too).
//
// Each measurement runs once ("first": in a fresh process, that is the cold figure: the first use of
// the code and of fresh memory) and then `--warm` more times ("warm": their median). One line each:
//   read/sculpted128 first 41.230 ms warm 38.112 ms
//
//   build/bin/read_mesh_bench [--workers N] [--warm N] [--vox-dir DIR] [--list] [NAME ...]
// Names pick measurements (all by default). Job workers: N (default 4, the browser page's pool).
#include "bench/SculptedModel.h"
#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"
#include "vox_format/Pelmaro.h"
#include "voxel/grid/VoxToVoxelData.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderParallel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Measurement {
    std::string name;
    std::function<void()> prepare; ///< untimed: makes or reads the data
    std::function<void()> run;     ///< timed
};

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

glm::ivec4 CallerIndexes(const Trelvik::VoxelData& grid) {
    const int n = grid.Size.x * grid.Size.y * grid.Size.z;
    return {12 * n, 6 * n, 12 * n, 12 * n};
}

/// One whole build as the voxel object drives it (start, wait, take the mesh, free the buffers);
/// returns the mesh's vertex count so the work cannot be dropped.
template <class Builder> std::size_t BuildMesh(const Trelvik::VoxelData& grid, bool parallel) {
    Builder builder;
    builder.StartMeshDrawing(grid, CallerIndexes(grid), engine::Allocator::Persistent, parallel);
    auto mesh = builder.GetVoxelObject(true);
    builder.Dispose();
    return mesh ? static_cast<std::size_t>(mesh->VertexCount()) : 0;
}

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Everything the measurements share, made on first use (outside the timed parts).
struct Data {
    Bytes sculpted;
    std::vector<std::pair<std::string, Bytes>> realFiles;
    std::shared_ptr<Pelmaro::Interfaces::IVoxFile> file;
    Trelvik::VoxelData grid;
    std::size_t sink = 0;
};

std::vector<Measurement> Measurements(Data& d, const std::string& voxDir) {
    std::vector<Measurement> list;
    auto readOf = [&d](const Bytes* bytes) {
        return [&d, bytes] { d.sink += Pelmaro::Pelmaro::Read(*bytes)->Models().size(); };
    };
    auto sculpted = [&d] {
        if (d.sculpted.empty()) d.sculpted = bench::SculptedModelBytes(1.35f);
    };
    list.push_back({"read/sculpted128", sculpted, readOf(&d.sculpted)});
    list.push_back(
        {"grid/sculpted128",
         [&d, sculpted] {
             sculpted();
             d.file = Pelmaro::Pelmaro::Read(d.sculpted);
         },
         [&d] { d.sink += Trelvik::VoxToVoxelData::GenerateVoxelData(*d.file->Models()[0]).Size.x; }});
    auto sculptedGrid = [&d, sculpted] {
        sculpted();
        d.grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*Pelmaro::Pelmaro::Read(d.sculpted)->Models()[0]);
    };
    list.push_back({"mesh/MeshBuilder/sculpted128/oneWorker", sculptedGrid,
                    [&d] { d.sink += BuildMesh<Trelvik::MeshBuilder>(d.grid, false); }});
    list.push_back({"mesh/MeshBuilderParallel/sculpted128/parallel", sculptedGrid,
                    [&d] { d.sink += BuildMesh<Trelvik::MeshBuilderParallel>(d.grid, true); }});
    for (const char* name : {"chr_knight", "test_multiple_model_scene"}) {
        Bytes bytes = ReadFileBytes(voxDir + "/" + name + ".vox");
        if (bytes.empty()) continue;
        d.realFiles.emplace_back(name, std::move(bytes));
    }
    for (const auto& [name, bytes] : d.realFiles) {
        list.push_back({"read/" + name, [] {}, readOf(&bytes)});
        if (name != "chr_knight") continue; // the scene's models are a few dozen voxels each
        const Bytes* file = &bytes;
        list.push_back({"mesh/MeshBuilder/" + name + "/oneWorker",
                        [&d, file] {
                            d.grid = Trelvik::VoxToVoxelData::GenerateVoxelData(
                                *Pelmaro::Pelmaro::Read(*file)->Models()[0]);
                        },
                        [&d] { d.sink += BuildMesh<Trelvik::MeshBuilder>(d.grid, false); }});
    }
    return list;
}

int Usage(const char* message) {
    std::fprintf(stderr,
                 "read_mesh_bench: %s\nusage: read_mesh_bench [--workers N] [--warm N] [--vox-dir DIR] "
                 "[--list] [NAME ...]\n",
                 message);
    return 2;
}

bool ParseCount(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int workers = 4, warmRuns = 9;
    std::string voxDir = "../shared/vox";
    bool listOnly = false;
    std::vector<std::string> picked;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--workers" || arg == "--warm" || arg == "--vox-dir") {
            if (i + 1 >= argc) return Usage((arg + " needs a value").c_str());
            const char* value = argv[++i];
            if (arg == "--vox-dir")
                voxDir = value;
            else if (!ParseCount(value, arg == "--warm" ? 0 : 1, arg == "--warm" ? 1000 : 256,
                                 arg == "--warm" ? warmRuns : workers))
                return Usage((arg + ": bad count '" + value + "'").c_str());
        } else if (arg == "--list") {
            listOnly = true;
        } else if (arg.starts_with("-")) {
            return Usage(("unknown option '" + arg + "'").c_str());
        } else {
            picked.push_back(arg);
        }
    }
    engine::Log::SetConsoleEnabled(false);
    engine::jobs::SetWorkerLimit(workers);
    engine::jobs::StartWorkers(); // as the game does at boot

    Data data;
    const std::vector<Measurement> all = Measurements(data, voxDir);
    for (const std::string& name : picked)
        if (std::none_of(all.begin(), all.end(), [&](const Measurement& m) { return m.name == name; }))
            return Usage(("no measurement named '" + name + "' (see --list)").c_str());
    if (listOnly) {
        for (const Measurement& m : all) std::printf("%s\n", m.name.c_str());
        return 0;
    }
    std::printf("workers %d, warm runs %d\n", engine::jobs::WorkerCount(), warmRuns);
    for (const Measurement& m : all) {
        if (!picked.empty() && std::find(picked.begin(), picked.end(), m.name) == picked.end()) continue;
        m.prepare();
        const double first = Milliseconds(m.run);
        std::vector<double> warm;
        for (int i = 0; i < warmRuns; ++i) warm.push_back(Milliseconds(m.run));
        std::sort(warm.begin(), warm.end());
        if (warm.empty())
            std::printf("%s first %.3f ms\n", m.name.c_str(), first);
        else
            std::printf("%s first %.3f ms warm %.3f ms\n", m.name.c_str(), first, warm[warm.size() / 2]);
        std::fflush(stdout);
    }
    return data.sink == 0 ? 1 : 0;
}
