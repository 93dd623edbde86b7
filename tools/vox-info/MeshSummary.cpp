/*
 * Reduces a voxel model to a few counts and one hash, so that two meshes can be compared without
 * listing them. MeshJson converts the model to a grid, Build runs the chosen builder on it, and
 * MeshHash folds the result into 64 bits. Exceptions from the conversion or the build, and a null
 * mesh, come back as an error object in place of the counts, so a caller going through several
 * models can carry on.
 */
#include "tools/vox-info/MeshSummary.h"

#include "engine/core/Log.h"
#include "engine/jobs/NativeContainers.h"
#include "vox_format/Exceptions/VoxException.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderParallel.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <bit>
#include <cstdio>
#include <exception>

namespace VoxInfo {

namespace {

// Running hash: the result depends on the order of the calls, and zero words change it too.
class Fnv1a64 {
public:
    void Word(std::uint32_t value) {
        // Shifting takes the low byte first on any host: 0x01020304 is fed as 04, 03, 02, 01.
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (value >> shift) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    // Hashes the bit pattern, so 0.0 and -0.0 give different results although they compare equal.
    void Float(float value) { Word(std::bit_cast<std::uint32_t>(value)); }
    std::uint64_t Value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

nlohmann::ordered_json Error(const std::string& kind, const std::string& message) {
    return {{"error", {{"kind", kind}, {"message", message}}}};
}

// Any name other than "normal" or "fast" gets the safe builder, which ignores the parallel option.
// In each branch the mesh is fetched before Dispose.
std::shared_ptr<engine::Mesh> Build(const Trelvik::VoxelData& grid, const MeshOptions& options) {
    const int n = grid.Size.x * grid.Size.y * grid.Size.z;
    // Scales with all cells of the grid, empty ones included: 10x10x10 gives 12000, 6000, 12000,
    // 12000.
    const glm::ivec4 capacity(12 * n, 6 * n, 12 * n, 12 * n);
    if (options.builder == "normal") {
        Trelvik::MeshBuilder builder;
        builder.StartMeshDrawing(grid, capacity, engine::Allocator::Persistent, options.parallel);
        auto mesh = builder.GetVoxelObject(options.use32Bit);
        builder.Dispose();
        return mesh;
    }
    if (options.builder == "fast") {
        Trelvik::MeshBuilderParallel builder;
        builder.StartMeshDrawing(grid, capacity, engine::Allocator::Persistent, options.parallel);
        auto mesh = builder.GetVoxelObject(options.use32Bit);
        builder.Dispose();
        return mesh;
    }
    Trelvik::MeshBuilderSafe builder;
    builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
    auto mesh = builder.GetVoxelObject(options.use32Bit);
    builder.Dispose();
    return mesh;
}

} // namespace

std::uint64_t MeshHash(const engine::Mesh& mesh) {
    Fnv1a64 fnv;
    for (const glm::vec3& p : mesh.Vertices()) {
        fnv.Float(p.x);
        fnv.Float(p.y);
        fnv.Float(p.z);
    }
    for (std::uint32_t index : mesh.Indices()) fnv.Word(index);
    for (const glm::vec4& c : mesh.Colors()) {
        fnv.Float(c.r);
        fnv.Float(c.g);
        fnv.Float(c.b);
        fnv.Float(c.a);
    }
    for (const glm::vec2& uv : mesh.UVs()) {
        fnv.Float(uv.x);
        fnv.Float(uv.y);
    }
    return fnv.Value();
}

nlohmann::ordered_json MeshJson(const Pelmaro::Interfaces::IModel& model, const MeshOptions& options) {
    Trelvik::VoxelData grid;
    try {
        grid = Trelvik::VoxToVoxelData::GenerateVoxelData(model);
    } catch (const Pelmaro::Exceptions::VoxException& e) {
        return Error(std::string(e.Kind()), e.Message());
    } catch (const std::exception& e) {
        return Error("internal", e.what());
    }

    // The builder reports a failed build on the log; its line becomes the error message.
    engine::LogCapture capture;
    std::shared_ptr<engine::Mesh> mesh;
    try {
        mesh = Build(grid, options);
    } catch (const std::exception& e) {
        return Error("internal", e.what());
    }
    // The last error line captured wins; the general text stays only when none was logged.
    if (!mesh) {
        std::string message = "the mesh builder returned no mesh";
        for (const auto& line : capture.Lines())
            if (line.level == engine::LogLevel::Error) message = line.message;
        return Error("mesh-build", message);
    }
    // 16 hex digits, zero-padded, plus the terminator. As a string the hash keeps all its bits in
    // JSON readers that store numbers as doubles.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(MeshHash(*mesh)));
    return {{"quads", mesh->VertexCount() / 4},
            {"vertices", mesh->VertexCount()},
            {"indices", mesh->Indices().size()},
            {"hash", hash}};
}

} // namespace VoxInfo
