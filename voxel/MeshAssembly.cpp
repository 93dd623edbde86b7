/*
 * Stands at both ends of greedy meshing: it turns a voxel grid into the flat cell buffer a mesher
 * reads, and a mesher's quads into an engine mesh. On the way in, CullVoxels or WriteCells fills
 * the buffer, and WriteCells can also prepare row bits and colour keys in the same pass. On the
 * way out, FromQuads lays out the arrays and CreateMesh moves them into the mesh. The fill
 * functions do not check the grid limit, so MeshableSize has to be asked separately.
 */
#include "voxel/MeshAssembly.h"

#include "engine/core/Log.h"
#include "voxel/GridIndex.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace Trelvik {

std::int64_t MeshAssembly::CellCount(const glm::ivec3& size) {
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) return 0;
    // The first factor is widened so the product is 64-bit: 2000 x 2000 x 2000 gives
    // 8,000,000,000, which an int32 could not hold.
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
    // Only a surplus is reported; a grid with too few blocks passes silently.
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
        // Inactive cells are skipped, not cleared, so the caller must pass a buffer that already
        // holds empty blocks.
        if (cells[i].active) result[i] = TempBlock{cells[i].color, 1, 0};
    }
}

void MeshAssembly::WriteCells(const VoxelData& chunk, std::span<TempBlock> result,
                              const engine::Object* context) {
    WriteCells(chunk, result, nullptr, context);
}

void MeshAssembly::WriteCells(const VoxelData& chunk, std::span<TempBlock> result, PreparedGrid* prep,
                              const engine::Object* context) {
    WarnAboutExtraCells(chunk, result.size(), context);
    const std::size_t count = std::min(chunk.Blocks.size(), result.size());
    const Voxel* cells = chunk.Blocks.data();
    TempBlock* out = result.data();
    const glm::ivec3 s = chunk.Size;
    // The prepared pass below writes one output per cell of Size, so it runs only when the buffer
    // has exactly that length; otherwise the cells are copied plainly.
    if (!prep || CellCount(s) == 0 || result.size() != std::size_t(CellCount(s))) {
        for (std::size_t i = 0; i < count; ++i) {
            // Written whole either way, so the buffer is touched once and needs no clearing first.
            out[i] = cells[i].active ? TempBlock{cells[i].color, 1, 0} : TempBlock{};
        }
        std::fill(result.begin() + static_cast<std::ptrdiff_t>(count), result.end(), TempBlock{});
        // Resets prep so that no bits or keys from an earlier grid are taken for this one.
        if (prep) *prep = PreparedGrid{};
        return;
    }

    prep->Allocate(s);
    // The palette's hash slots are only needed while the keys are made.
    constexpr int Slots = GreedyMesher::ColorPalette::Slots;
    auto slotLow = std::make_unique_for_overwrite<std::uint64_t[]>(Slots);
    auto slotHigh = std::make_unique_for_overwrite<std::uint64_t[]>(Slots);
    // Only the keys start zeroed; the two colour halves stay uninitialised until written.
    auto slotKey = std::make_unique<std::uint16_t[]>(Slots);
    GreedyMesher::ColorPalette palette;
    palette.colors = prep->palette.get();
    palette.selfClose = prep->selfClose.get();
    palette.slotLow = slotLow.get();
    palette.slotHigh = slotHigh.get();
    palette.slotKey = slotKey.get();

    const int wx = GreedyMesher::WordsFor(s.x);
    std::uint64_t* bits = prep->natural.get();
    std::uint16_t* keys = prep->keys.get();
    std::uint64_t lastLo = 0, lastHi = 0;
    std::uint16_t lastKey = 0;
    std::size_t i = 0;
    for (int z = 0; z < s.z; ++z) {
        for (int y = 0; y < s.y; ++y) {
            // Each row has its own wx words: with s.y = 10 and wx = 2, the row z = 1, y = 3 starts
            // at word 26.
            std::uint64_t* row = bits + (std::size_t(z) * s.y + y) * wx;
            for (int k = 0; k < wx; ++k) {
                // A row of 100 cells puts 64 bits in word 0 and 36 in word 1.
                const int n = std::min(64, s.x - 64 * k);
                std::uint64_t word = 0;
                // i runs on across rows and layers, so cells must be stored with x fastest, then
                // y, then z.
                for (int b = 0; b < n; ++b, ++i) {
                    // Cells past the end of Blocks count as empty.
                    if (i < count && cells[i].active) {
                        const glm::vec4& color = cells[i].color;
                        out[i] = TempBlock{color, 1, 0};
                        word |= std::uint64_t(1) << b;
                        std::uint64_t lo, hi;
                        std::memcpy(&lo, &color, 8);
                        std::memcpy(&hi, reinterpret_cast<const char*>(&color) + 8, 8);
                        // A run of cells with the same colour looks it up once. The test for key 0
                        // forces a lookup for the first active cell, whose colour could be all
                        // zero bits like the initial lastLo and lastHi. Bits are compared, so 0.0
                        // and -0.0 differ here.
                        if (lo != lastLo || hi != lastHi || lastKey == 0) {
                            lastKey = palette.overflow ? 0 : palette.Lookup(color, lo, hi);
                            lastLo = lo;
                            lastHi = hi;
                        }
                        keys[i] = lastKey;
                    } else {
                        out[i] = TempBlock{};
                    }
                }
                row[k] = word;
            }
        }
    }
    palette.Finish();
    // After an overflow the remaining cells got key 0, so the keys are marked unusable; the blocks
    // and bits are still complete.
    prep->keyed = !palette.overflow;
    prep->separable = palette.separable;
    prep->exact = palette.exact;
    prep->FinishLayers();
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
        // Corners are v bottom left, v + 1 bottom right, v + 2 top left, v + 3 top right. Normal 1
        // gives offsets 0, 1, 3 and 3, 2, 0; normal -1 gives 0, 3, 1 and 3, 0, 2, the same
        // triangles wound the other way. A normal of 0 would collapse both.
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
    // Quads bring four vertices each, so 16383 of them (65532) stay at 16 bits and 16384 (65536)
    // switch to 32.
    if (!use32BitInt && arrays.vertices.size() > 65535) {
        // Wrapping the indices into 16 bits would scramble the mesh; a wider format draws it right.
        engine::Log::Warning(
            "Mesh has " + std::to_string(arrays.vertices.size()) +
                " vertices, more than 16-bit indices can address; it is built with 32-bit indices",
            context);
        format = engine::IndexFormat::UInt32;
    }
    mesh->SetIndexFormat(format);
    // The vertices are moved out here, so the count check above has to come first.
    mesh->SetVertices(std::move(arrays.vertices));
    // A refused array throws, so a partly filled mesh is never returned.
    if (!mesh->SetIndices(std::move(arrays.triangles)))
        throw std::runtime_error("the mesh refused its triangle indices");
    if (!mesh->SetColors(std::move(arrays.colors))) throw std::runtime_error("the mesh refused its colours");
    if (!mesh->SetUVs(std::move(arrays.uvs))) throw std::runtime_error("the mesh refused its UVs");
    mesh->RecalculateBounds();
    mesh->RecalculateQuadNormals(); // every mesh built here is separate quads
    return mesh;
}

} // namespace Trelvik
