#include "voxel/mesh/MeshAssembly.h"
#include "engine/core/Compat.h"

#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"
#include "engine/render/MeshArrayPool.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/GridConversion.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
    WriteCells(chunk, result, nullptr, context);
}

namespace {

/// The palette of one slab of a conversion spread over the workers: slots and colours.
struct SlabPalette {
    PaletteSlots slots;
    std::unique_ptr<glm::vec4[]> colors =
        std::make_unique_for_overwrite<glm::vec4[]>(GreedyMesher::ColorPalette::MaxColors + 1);
    std::unique_ptr<std::uint8_t[]> selfClose =
        std::make_unique_for_overwrite<std::uint8_t[]>(GreedyMesher::ColorPalette::MaxColors + 1);
    GreedyMesher::ColorPalette View() { return slots.View(colors.get(), selfClose.get()); }
};

/// The two halves of a colour's bit pattern: the palette tells colours apart by these.
void ColorBits(const glm::vec4& color, std::uint64_t& lo, std::uint64_t& hi) {
    std::memcpy(&lo, &color, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&color) + 8, 8);
}

/// Converts layers [z0, z1) of the grid: the natural bit rows, a key from `palette` for every solid
/// cell and, with `Cells`, every cell of `out` (which is not touched otherwise). `count` cells of
/// `voxels` exist; cells past them are empty.
template <bool Cells>
void ConvertLayers(const Voxel* voxels, std::size_t count, TempBlock* out, const glm::ivec3& s, int z0,
                   int z1, std::uint64_t* bits, std::uint16_t* keys, GreedyMesher::ColorPalette& palette) {
    const int wx = GreedyMesher::WordsFor(s.x);
    std::uint64_t lastLo = 0, lastHi = 0;
    std::uint16_t lastKey = 0;
    std::size_t i = std::size_t(z0) * s.y * s.x;
    for (int z = z0; z < z1; ++z) {
        for (int y = 0; y < s.y; ++y) {
            std::uint64_t* row = bits + (std::size_t(z) * s.y + y) * wx;
            for (int k = 0; k < wx; ++k) {
                const int n = std::min(64, s.x - 64 * k);
                std::uint64_t word = 0;
                for (int b = 0; b < n; ++b, ++i) {
                    if (i < count && voxels[i].active) {
                        const glm::vec4& color = voxels[i].color;
                        if constexpr (Cells) out[i] = TempBlock{color, 1, 0};
                        word |= std::uint64_t(1) << b;
                        std::uint64_t lo, hi;
                        ColorBits(color, lo, hi);
                        if (lo != lastLo || hi != lastHi || lastKey == 0) {
                            lastKey = palette.overflow ? 0 : palette.Lookup(color, lo, hi);
                            lastLo = lo;
                            lastHi = hi;
                        }
                        keys[i] = lastKey;
                    } else if constexpr (Cells) {
                        // Written whole either way, so the buffer is touched once and needs no clearing.
                        out[i] = TempBlock{};
                    }
                }
                row[k] = word;
            }
        }
    }
}

/// Layers per slab when a conversion is spread over the workers; 0 when it is not worth it.
int SlabCount(const glm::ivec3& s) {
    constexpr std::int64_t MinCellsPerSlab = 32 * 1024; // below this, handing out costs more than it saves
    const std::int64_t cells = std::int64_t(s.x) * s.y * s.z;
    const std::int64_t bySize = cells / MinCellsPerSlab;
    const int slabs =
        static_cast<int>(std::min<std::int64_t>({bySize, s.z, 2 * engine::jobs::WorkerCount(), 64}));
    return slabs >= 2 ? slabs : 0;
}

/// ConvertLayers for the whole grid in `slabs` slabs of layers, side by side on the workers (the
/// calling thread helps), each with a palette of its own. The palettes are then merged into
/// `palette` (the first slab's first, so its keys stay as they are) and the other slabs' keys
/// renumbered. Keys only ever stand for equal bit patterns, so the result meshes exactly as a
/// conversion in one pass; when the merged palette overflows, so would the one pass.
template <bool Cells>
void ConvertInSlabs(const Voxel* voxels, std::size_t count, TempBlock* out, const glm::ivec3& s, int slabs,
                    std::uint64_t* bits, std::uint16_t* keys, GreedyMesher::ColorPalette& palette) {
    std::vector<SlabPalette> slabStorage(static_cast<std::size_t>(slabs - 1));
    std::vector<GreedyMesher::ColorPalette> slabPalettes(static_cast<std::size_t>(slabs));
    slabPalettes[0] = palette;
    for (int k = 1; k < slabs; ++k) slabPalettes[k] = slabStorage[k - 1].View();
    auto slabBegin = [&](int k) { return static_cast<int>(std::int64_t(s.z) * k / slabs); };
    engine::jobs::ScheduleParallel(
        [&](int k) {
            ConvertLayers<Cells>(voxels, count, out, s, slabBegin(k), slabBegin(k + 1), bits, keys,
                                 slabPalettes[k]);
        },
        slabs, 1)
        .Complete();

    palette = slabPalettes[0];
    constexpr int MaxColors = GreedyMesher::ColorPalette::MaxColors;
    std::vector<std::uint16_t> renumber(std::size_t(slabs) * (MaxColors + 1), 0);
    std::vector<std::uint8_t> renumbered(std::size_t(slabs), 0);
    for (int k = 1; k < slabs && !palette.overflow; ++k) {
        const GreedyMesher::ColorPalette& local = slabPalettes[k];
        palette.overflow |= local.overflow;
        std::uint16_t* map = renumber.data() + std::size_t(k) * (MaxColors + 1);
        for (int key = 1; key <= local.count && !palette.overflow; ++key) {
            std::uint64_t lo, hi;
            ColorBits(local.colors[key], lo, hi);
            map[key] = palette.Lookup(local.colors[key], lo, hi);
            renumbered[k] |= map[key] != key;
        }
    }
    if (palette.overflow) return; // the keys go unused

    engine::jobs::ScheduleParallel(
        [&](int k) {
            if (!renumbered[k]) return;
            // Solid cells only: the keys of empty ones were never written.
            const std::uint16_t* map = renumber.data() + std::size_t(k) * (MaxColors + 1);
            const int wx = GreedyMesher::WordsFor(s.x);
            for (int z = slabBegin(k); z < slabBegin(k + 1); ++z) {
                for (int y = 0; y < s.y; ++y) {
                    const std::size_t row = std::size_t(z) * s.y + y;
                    for (int w = 0; w < wx; ++w) {
                        std::uint16_t* rowKeys = keys + row * s.x + 64 * w;
                        for (std::uint64_t solid = bits[row * wx + w]; solid; solid &= solid - 1) {
                            std::uint16_t& key = rowKeys[std::countr_zero(solid)];
                            key = map[key];
                        }
                    }
                }
            }
        },
        slabs, 1)
        .Complete();
}

/// The bits, keys and palette of `prep` (allocated for `chunk.Size`, which has cells) and, when `out`
/// is not null, every cell of the grid.
/// `slots` are free (all keys 0); on return they and `palette` hold the grid's colours.
void Convert(const VoxelData& chunk, std::size_t count, TempBlock* out, PreparedGrid& prep, bool parallel,
             PaletteSlots& slots, GreedyMesher::ColorPalette& palette) {
    const Voxel* voxels = chunk.Blocks.data();
    const glm::ivec3 s = chunk.Size;
    prep.Allocate(s);
    palette = slots.View(prep.palette.get(), prep.selfClose.get());
    std::uint64_t* bits = prep.natural.get();
    std::uint16_t* keys = prep.keys.get();
    const int slabs = parallel ? SlabCount(s) : 0;
    if (slabs == 0) {
        if (out)
            ConvertLayers<true>(voxels, count, out, s, 0, s.z, bits, keys, palette);
        else
            ConvertLayers<false>(voxels, count, out, s, 0, s.z, bits, keys, palette);
    } else if (out) {
        ConvertInSlabs<true>(voxels, count, out, s, slabs, bits, keys, palette);
    } else {
        ConvertInSlabs<false>(voxels, count, out, s, slabs, bits, keys, palette);
    }
    palette.Finish();
    prep.keyed = !palette.overflow;
    prep.separable = palette.separable;
    prep.exact = palette.exact;
    prep.FinishLayers();
}

} // namespace

void MeshAssembly::WriteCells(const VoxelData& chunk, std::span<TempBlock> result, PreparedGrid* prep,
                              const engine::Object* context, bool parallel) {
    WarnAboutExtraCells(chunk, result.size(), context);
    const std::size_t count = std::min(chunk.Blocks.size(), result.size());
    const Voxel* voxels = chunk.Blocks.data();
    TempBlock* out = result.data();
    const glm::ivec3 s = chunk.Size;
    if (!prep || CellCount(s) == 0 || result.size() != std::size_t(CellCount(s))) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = voxels[i].active ? TempBlock{voxels[i].color, 1, 0} : TempBlock{};
        std::fill(result.begin() + static_cast<std::ptrdiff_t>(count), result.end(), TempBlock{});
        if (prep) *prep = PreparedGrid{};
        return;
    }
    // The hash slots are only needed while the keys are made.
    PaletteSlots slots;
    GreedyMesher::ColorPalette palette;
    Convert(chunk, count, out, *prep, parallel, slots, palette);
}

void MeshAssembly::ConvertKeys(const VoxelData& chunk, PreparedGrid& prep, PaletteSlots& slots,
                               GreedyMesher::ColorPalette& palette) {
    const std::int64_t cells = CellCount(chunk.Size);
    const std::size_t count =
        std::min(chunk.Blocks.size(), static_cast<std::size_t>(std::max<std::int64_t>(cells, 0)));
    if (cells <= 0) {
        prep = PreparedGrid{};
        return;
    }
    slots.Free();
    Convert(chunk, count, nullptr, prep, true, slots, palette);
}

std::shared_ptr<const PreparedGrid> MeshAssembly::PrepareJobGrid(const VoxelData& chunk,
                                                                 engine::NativeArray<TempBlock>& blocks,
                                                                 engine::Allocator allocator,
                                                                 const engine::Object* context,
                                                                 GridConversion* kept) {
    const std::int64_t cells = CellCount(chunk.Size);
    WarnAboutExtraCells(chunk, static_cast<std::size_t>(cells), context);
    const std::size_t count = std::min(chunk.Blocks.size(), static_cast<std::size_t>(cells));
    std::shared_ptr<const PreparedGrid> prep;
    if (cells > 0) {
        if (kept) {
            prep = kept->Prepare(chunk);
        } else {
            auto made = std::make_shared<PreparedGrid>();
            PaletteSlots slots;
            GreedyMesher::ColorPalette palette;
            Convert(chunk, count, nullptr, *made, true, slots, palette);
            prep = std::move(made);
        }
        if (prep->keyed) return prep; // the jobs read bits and keys only: no cell grid
    }
    // More colours than keys (or no cells at all): the jobs read the colours from the cells.
    blocks = engine::NativeArray<TempBlock>(static_cast<int>(cells), allocator, engine::Uninitialized{});
    const Voxel* voxels = chunk.Blocks.data();
    TempBlock* out = blocks.Data();
    for (std::size_t i = 0; i < count; ++i)
        out[i] = voxels[i].active ? TempBlock{voxels[i].color, 1, 0} : TempBlock{};
    std::fill(out + count, out + cells, TempBlock{});
    return prep;
}

namespace {

/// Lays out quads [begin, end) into `a` (sized for all of them) and gives the smallest and largest
/// corner coordinates of those quads.
void LayOutQuads(std::span<const MeshQuad> quads, std::size_t begin, std::size_t end, MeshAssembly::Arrays& a,
                 glm::vec3& lo, glm::vec3& hi) {
    for (std::size_t i = begin; i < end; ++i) {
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
        a.quadColors[i] = q.mask.color;
    }
    engine::Mesh::MinMaxOf(std::span<const glm::vec3>(a.vertices.data() + 4 * begin, 4 * (end - begin)), lo,
                           hi);
}

/// Quads laid out by one worker at a time when a big mesh is laid out on every worker.
constexpr std::size_t QuadsPerPart = 16384;

} // namespace

MeshAssembly::Arrays MeshAssembly::FromQuads(std::span<const MeshQuad> quads) {
    const std::size_t c = quads.size();
    Arrays a = TakeArrays(c);
    if (c == 0) return a;
    const std::size_t parts = (c + QuadsPerPart - 1) / QuadsPerPart;
    std::vector<glm::vec3> lows(parts), highs(parts);
    auto layOut = [&](int part) {
        const std::size_t begin = std::size_t(part) * QuadsPerPart;
        LayOutQuads(quads, begin, std::min(c, begin + QuadsPerPart), a, lows[part], highs[part]);
    };
    if (parts == 1)
        layOut(0);
    else // a big mesh on every worker (the calling one helps)
        engine::jobs::ScheduleParallel(layOut, static_cast<int>(parts), 1).Complete();
    glm::vec3 lo = lows[0], hi = highs[0];
    for (std::size_t k = 1; k < parts; ++k) {
        // The same picks as one pass over every position (equal values are interchangeable).
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = lows[k][axis] < lo[axis] ? lows[k][axis] : lo[axis];
            hi[axis] = hi[axis] < highs[k][axis] ? highs[k][axis] : hi[axis];
        }
    }
    a.low = lo;
    a.high = hi;
    a.extentKnown = true;
    return a;
}

std::exception_ptr MeshAssembly::CompleteJob(engine::JobHandle& handle) {
    try {
        handle.Complete();
        return nullptr;
    } catch (const std::exception&) {
        return std::current_exception();
    } catch (...) {
        return std::make_exception_ptr(std::runtime_error("the mesher job failed with an unknown exception"));
    }
}

std::shared_ptr<engine::Mesh> MeshAssembly::CreateMesh(Arrays arrays, bool use32BitInt,
                                                       const engine::Object* context) {
    auto mesh = engine::MeshArrayPool::NewMesh(); // its arrays serve the next build when it goes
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
    // Packing checked that each quad's indices stay among its own four vertices: the last vertex
    // is the largest index, and the mesh need not look for it.
    const bool largestKnown = arrays.packed != nullptr && !arrays.vertices.empty();
    const auto lastVertex = static_cast<std::uint32_t>(arrays.vertices.size() - 1);
    if (!(largestKnown ? mesh->SetIndices(std::move(arrays.triangles), lastVertex)
                       : mesh->SetIndices(std::move(arrays.triangles))))
        throw std::runtime_error("the mesh refused its triangle indices");
    if (arrays.quadForm) {
        // A quarter of the colour bytes and no UV bytes; read back they are the same arrays.
        if (!mesh->SetQuadColors(std::move(arrays.quadColors)))
            throw std::runtime_error("the mesh refused its colours");
        if (!mesh->SetQuadCornerUVs()) throw std::runtime_error("the mesh refused its UVs");
    } else {
        if (!mesh->SetColors(std::move(arrays.colors)))
            throw std::runtime_error("the mesh refused its colours");
        if (!mesh->SetUVs(std::move(arrays.uvs))) throw std::runtime_error("the mesh refused its UVs");
    }
    if (arrays.finished)
        mesh->SetBounds(arrays.bounds);
    else
        mesh->RecalculateBounds();
    // Drawing and the collider need no normals: they are made only for a reader that asks.
    mesh->SetQuadNormalsOnRead();
    if (arrays.packed) mesh->SetPackedForm(std::move(arrays.packed)); // last: it is for the mesh as it stands
    return mesh;
}

MeshAssembly::Arrays MeshAssembly::TakeArrays(std::size_t quads) {
    Arrays a;
    a.vertices = engine::MeshArrayPool::Take<glm::vec3>(4 * quads);
    a.triangles = engine::MeshArrayPool::Take<std::uint32_t>(6 * quads);
    a.quadColors = engine::MeshArrayPool::Take<glm::vec4>(quads);
    a.quadForm = true;
    return a;
}

void MeshAssembly::Finish(Arrays& arrays) {
    arrays.finished = true;
    glm::vec3 lo = arrays.low, hi = arrays.high;
    if (arrays.vertices.empty() ||
        (!arrays.extentKnown && !engine::Mesh::MinMaxOf(arrays.vertices, lo, hi))) {
        arrays.bounds = {};
        arrays.packed.reset();
        return;
    }
    arrays.bounds = engine::Bounds::FromMinMax(lo, hi);
    engine::PackedMesh::Source source;
    source.positions = arrays.vertices;
    source.indices = arrays.triangles;
    if (arrays.quadForm) {
        source.quadColors = arrays.quadColors;
        source.cornerUVs = true;
    } else {
        source.colors = arrays.colors;
        source.uvs = arrays.uvs;
    }
    source.quadNormals = true; // as the mesh will make them on first read
    source.low = lo;
    auto packed = std::make_shared<engine::PackedMesh>(
        engine::MeshArrayPool::TakePacked(arrays.vertices.size(), arrays.triangles.size()));
    bool packs = false;
    if (const std::size_t parts = engine::PackedMesh::PrepareQuadParts(source, *packed); parts > 1) {
        // A big mesh is packed run by run on every worker (the calling one helps).
        std::atomic<bool> failed{false};
        engine::jobs::ScheduleParallel(
            [&](int part) {
                if (!engine::PackedMesh::PackQuadPart(source, static_cast<std::size_t>(part), *packed))
                    failed.store(true, std::memory_order_relaxed);
            },
            static_cast<int>(parts), 1)
            .Complete();
        packs = !failed.load();
    } else {
        packs = engine::PackedMesh::Pack(source, *packed);
    }
    if (packs) {
        arrays.packed = std::move(packed);
    } else {
        engine::MeshArrayPool::GivePacked(std::move(*packed)); // drawn in the full layout
        arrays.packed.reset();
    }
}

} // namespace Trelvik
