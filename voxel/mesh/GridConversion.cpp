#include "voxel/mesh/GridConversion.h"
#include "engine/core/Compat.h"

#include "voxel/mesh/MeshAssembly.h"

#include <algorithm>
#include <cstring>

namespace Trelvik {

namespace {
/// Past this share of the grid's cells written, a whole conversion costs less than the cell list.
constexpr std::size_t WholeConversionShare = 16;

template <class T> void CopyArray(std::unique_ptr<T[]>& to, const std::unique_ptr<T[]>& from, std::size_t n) {
    to = std::make_unique_for_overwrite<T[]>(n);
    std::memcpy(to.get(), from.get(), n * sizeof(T));
}
} // namespace

GridConversion::GridConversion() = default;
GridConversion::~GridConversion() = default;

void GridConversion::Changed(int index) {
    if (whole || index < 0) return;
    if (changed.size() * WholeConversionShare >= cellCount) {
        Replaced(); // a blast that large reads most of the grid anyway
        return;
    }
    changed.push_back(index);
}

void GridConversion::Replaced() {
    whole = true;
    changed.clear();
    changed.shrink_to_fit();
}

void GridConversion::Clear() {
    Replaced();
    kept.reset();
    readers.clear();
    cells = nullptr;
    cellCount = 0;
}

void GridConversion::ReadBy(const engine::JobHandle& handle) {
    if (handle.IsValid()) readers.push_back(handle);
}

bool GridConversion::KeepsUpWith(const VoxelData& chunk) const {
    return !whole && kept && kept->keyed && kept->size == chunk.Size && cells == chunk.Blocks.data() &&
           cellCount == chunk.Blocks.size();
}

std::shared_ptr<const PreparedGrid> GridConversion::Prepare(const VoxelData& chunk) {
    const bool keepsUp = KeepsUpWith(chunk);
    std::erase_if(readers, [](const engine::JobHandle& h) { return h.IsCompleted(); });
    const bool read = !readers.empty();
    if (!keepsUp) {
        ConvertWhole(chunk);
    } else if (!changed.empty()) {
        if (read) CopyKept(); // the running job keeps the grid it was given
        if (!ConvertChanged(chunk)) ConvertWhole(chunk);
    }
    changed.clear();
    whole = false;
    cells = chunk.Blocks.data();
    cellCount = chunk.Blocks.size();
    return kept;
}

void GridConversion::ConvertWhole(const VoxelData& chunk) {
    // Never into the kept grid: a job may still read it.
    kept = std::make_shared<PreparedGrid>();
    readers.clear();
    // The hash slots only once a grid is kept: an object whose grid never is (one that blasts do not
    // change, a detached piece before its first blast) does not carry them.
    if (!slots) slots = std::make_unique<PaletteSlots>();
    MeshAssembly::ConvertKeys(chunk, *kept, *slots, palette);
}

void GridConversion::CopyKept() {
    auto copy = std::make_shared<PreparedGrid>();
    const glm::ivec3 s = kept->size;
    const std::size_t cellsOfGrid = std::size_t(s.x) * s.y * s.z;
    constexpr std::size_t Colors = GreedyMesher::ColorPalette::MaxColors + 1;
    copy->size = s;
    CopyArray(copy->natural, kept->natural, GreedyMesher::NaturalWords(s));
    CopyArray(copy->xLayers, kept->xLayers, GreedyMesher::XWords(s));
    CopyArray(copy->yLayers, kept->yLayers, GreedyMesher::YWords(s));
    CopyArray(copy->keys, kept->keys, cellsOfGrid + GreedyMesher::KeyPadding);
    CopyArray(copy->palette, kept->palette, Colors);
    CopyArray(copy->selfClose, kept->selfClose, Colors);
    copy->keyed = kept->keyed;
    copy->separable = kept->separable;
    copy->exact = kept->exact;
    palette.colors = copy->palette.get();
    palette.selfClose = copy->selfClose.get();
    kept = std::move(copy);
    readers.clear(); // they keep the grid they were given
}

bool GridConversion::ConvertChanged(const VoxelData& chunk) {
    PreparedGrid& prep = *kept;
    const glm::ivec3 s = chunk.Size;
    const std::size_t total = std::size_t(s.x) * s.y * s.z;
    const std::size_t count = std::min(chunk.Blocks.size(), total);
    const int wx = GreedyMesher::WordsFor(s.x), wy = GreedyMesher::WordsFor(s.y),
              wz = GreedyMesher::WordsFor(s.z);
    const Voxel* voxels = chunk.Blocks.data();
    const int colorsBefore = palette.count;
    for (const int index : changed) {
        const std::size_t i = static_cast<std::size_t>(index);
        if (i >= count) continue; // no such cell: it stays empty, as a whole conversion leaves it
        const int x = static_cast<int>(i % s.x);
        const int y = static_cast<int>(i / s.x % s.y);
        const int z = static_cast<int>(i / (std::size_t(s.x) * s.y));
        const Voxel& cell = voxels[i];
        auto put = [solid = cell.active](std::uint64_t& word, int bit) {
            const std::uint64_t mask = std::uint64_t(1) << bit;
            word = solid ? word | mask : word & ~mask;
        };
        put(prep.natural[(std::size_t(z) * s.y + y) * wx + x / 64], x % 64);
        put(prep.xLayers[(std::size_t(x) * s.z + z) * wy + y / 64], y % 64);
        put(prep.yLayers[(std::size_t(y) * s.x + x) * wz + z / 64], z % 64);
        if (!cell.active) continue; // the keys of empty cells are never read
        std::uint64_t lo, hi;
        std::memcpy(&lo, &cell.color, 8);
        std::memcpy(&hi, reinterpret_cast<const char*>(&cell.color) + 8, 8);
        const std::uint16_t key = palette.Lookup(cell.color, lo, hi);
        if (palette.overflow) return false;
        prep.keys[i] = key;
    }
    // Colours no cell shows any more stay in the palette: keys still stand for one bit pattern each,
    // and what the flags promise about the palette holds for any part of it.
    if (palette.count != colorsBefore) {
        palette.Finish();
        prep.separable = palette.separable;
        prep.exact = palette.exact;
    }
    return true;
}

} // namespace Trelvik
