#include "voxel/MeshAssembly.h"

#include "engine/core/Log.h"
#include "voxel/GridIndex.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Trelvik {

std::int64_t MeshAssembly::CellCount(const glm::ivec3& size) {
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) return 0;
    return std::int64_t(size.x) * size.y * size.z;
}

bool MeshAssembly::MeshableSize(const glm::ivec3& size, const engine::Object* context) {
    const std::int64_t cells = CellCount(size);
    if (cells <= GridIndex::MaxCells) return true;
    engine::Log::Error("ERROR BUILDING MESH! \nVoxel grid of size " + std::to_string(size.x) + "/" +
                           std::to_string(size.y) + "/" + std::to_string(size.z) + " has " +
                           std::to_string(cells) + " cells, more than the " +
                           std::to_string(GridIndex::MaxCells) + " a mesh is built for",
                       context);
    return false;
}

namespace {
void WarnAboutExtraCells(const VoxelData& chunk, std::size_t cells, const engine::Object* context) {
    const std::size_t blocks = chunk.Blocks.size();
    if (blocks <= cells) return;
    engine::Log::Warning("Voxel grid of size " + std::to_string(chunk.Size.x) + "/" +
                             std::to_string(chunk.Size.y) + "/" + std::to_string(chunk.Size.z) + " holds " +
                             std::to_string(blocks) + " cells; the " + std::to_string(blocks - cells) +
                             " cells beyond its size are not meshed",
                         context);
}
} // namespace

void MeshAssembly::CullVoxels(const VoxelData& chunk, std::span<TempBlock> result,
                              const engine::Object* context) {
    WarnAboutExtraCells(chunk, result.size(), context);
    const std::size_t blocks = chunk.Blocks.size();
    const std::size_t count = std::min(blocks, result.size());
    const Voxel* cells = chunk.Blocks.data();
    for (std::size_t i = 0; i < count; ++i) {
        if (cells[i].active) result[i] = TempBlock{cells[i].color, 1, 0};
    }
}

void MeshAssembly::WriteCells(const VoxelData& chunk, std::span<TempBlock> result,
                              const engine::Object* context) {
    WarnAboutExtraCells(chunk, result.size(), context);
    const std::size_t count = std::min(chunk.Blocks.size(), result.size());
    const Voxel* cells = chunk.Blocks.data();
    TempBlock* out = result.data();
    for (std::size_t i = 0; i < count; ++i) {
        // Written whole either way, so the buffer is touched once and needs no clearing first.
        out[i] = cells[i].active ? TempBlock{cells[i].color, 1, 0} : TempBlock{};
    }
    std::fill(result.begin() + static_cast<std::ptrdiff_t>(count), result.end(), TempBlock{});
}

MeshAssembly::Arrays MeshAssembly::FromQuads(std::span<const MeshQuad> quads) {
    Arrays a;
    const std::size_t c = quads.size();
    a.vertices.resize(4 * c);
    a.triangles.resize(6 * c);
    a.colors.resize(4 * c);
    a.uvs.resize(4 * c);
    for (std::size_t i = 0; i < c; ++i) {
        const MeshQuad& q = quads[i];
        const std::uint32_t v = static_cast<std::uint32_t>(4 * i);
        const std::uint32_t m = static_cast<std::uint32_t>(q.mask.normal); // wraps for -1; sums wrap back
        std::uint32_t* t = a.triangles.data() + 6 * i;
        t[0] = v;
        t[1] = v - m + 2;
        t[2] = v + m + 2;
        t[3] = v + 3;
        t[4] = v + m + 1;
        t[5] = v - m + 1;
        glm::vec3* p = a.vertices.data() + 4 * i;
        p[0] = q.bottomLeft;
        p[1] = q.bottomRight;
        p[2] = q.topLeft;
        p[3] = q.topRight;
        glm::vec4* col = a.colors.data() + 4 * i;
        col[0] = col[1] = col[2] = col[3] = q.mask.color;
        glm::vec2* uv = a.uvs.data() + 4 * i;
        uv[0] = {0.0f, 0.0f};
        uv[1] = {0.0f, 1.0f};
        uv[2] = {1.0f, 0.0f};
        uv[3] = {1.0f, 1.0f};
    }
    return a;
}

std::shared_ptr<engine::Mesh> MeshAssembly::CreateMesh(Arrays arrays, bool use32BitInt,
                                                       const engine::Object* context) {
    auto mesh = std::make_shared<engine::Mesh>();
    engine::IndexFormat format = use32BitInt ? engine::IndexFormat::UInt32 : engine::IndexFormat::UInt16;
    if (!use32BitInt && arrays.vertices.size() > 65535) {
        // Wrapping the indices into 16 bits would scramble the mesh; a wider format draws it right.
        engine::Log::Warning(
            "Mesh has " + std::to_string(arrays.vertices.size()) +
                " vertices, more than 16-bit indices can address; it is built with 32-bit indices",
            context);
        format = engine::IndexFormat::UInt32;
    }
    mesh->SetIndexFormat(format);
    mesh->SetVertices(std::move(arrays.vertices));
    if (!mesh->SetIndices(std::move(arrays.triangles)))
        throw std::runtime_error("the mesh refused its triangle indices");
    if (!mesh->SetColors(std::move(arrays.colors))) throw std::runtime_error("the mesh refused its colours");
    if (!mesh->SetUVs(std::move(arrays.uvs))) throw std::runtime_error("the mesh refused its UVs");
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    return mesh;
}

} // namespace Trelvik
