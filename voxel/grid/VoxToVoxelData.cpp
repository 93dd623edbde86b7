#include "voxel/grid/VoxToVoxelData.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "vox_format/Exceptions/VoxException.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <compare>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace Trelvik {

namespace {

std::string SizeText(const glm::vec3& size) {
    auto part = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    return part(size.x) + "/" + part(size.y) + "/" + part(size.z);
}

/// Floors one size component; refuses what no grid can hold before anything is allocated.
int GridAxis(float value, const glm::vec3& size) {
    const float floored = std::floor(value);
    if (!(floored >= 0.0f) || floored > static_cast<float>(GridIndex::MaxCells)) {
        throw Pelmaro::Exceptions::ArgumentOutOfRangeException(
            "Model size " + SizeText(size) +
                " cannot be turned into a voxel grid: every axis must be between 0 and " +
                std::to_string(GridIndex::MaxCells),
            "Size");
    }
    return static_cast<int>(floored);
}

/// `count` elements' room, asked on large pages before the first touch (a big array is fresh
/// memory from the system at every conversion).
template <class T> std::vector<T> ReserveLarge(std::size_t count) {
    std::vector<T> values;
    values.reserve(count);
    engine::platform::PreferLargePages(values.data(), count * sizeof(T));
    return values;
}

/// The warning and error of voxel number `i`, whose cell (x, y, z) lies outside the grid.
[[noreturn]] void RefuseOutside(std::size_t i, int x, int y, int z, const engine::Object* context) {
    const Pelmaro::Exceptions::OutOfRangeException error("Index was outside the bounds of the array.");
    engine::Log::Warning("Error sorting Voxel Array! \n Voxel: " + std::to_string(i) +
                             ", Array Position: " + std::to_string(x) + "/" + std::to_string(y) + "/" +
                             std::to_string(z) + error.what(),
                         context);
    throw error;
}

/// The cell an empty place of the grid holds: colour (0, 0, 0, 1) on the reader's scale, inactive.
Voxel EmptyCell() {
    return Voxel(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), false);
}

/// Walks an array of keys, one per grid cell, and reads key k as the cell `cells[k]` of a small
/// table of the cells a key can stand for. Handed to the grid's vector as a range, it lets the
/// vector copy every cell straight from the table into place: one pass over the 20-byte cells, in
/// the grid's own order, with nothing built in between.
template <class Key> class CellOfKey {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Voxel;
    using difference_type = std::ptrdiff_t;
    using pointer = const Voxel*;
    using reference = const Voxel&;

    CellOfKey() = default;
    CellOfKey(const Key* key, const Voxel* cells) : key(key), cells(cells) {}

    reference operator*() const { return cells[*key]; }
    reference operator[](difference_type n) const { return cells[key[n]]; }
    CellOfKey& operator++() { return ++key, *this; }
    CellOfKey operator++(int) { return {key++, cells}; }
    CellOfKey& operator--() { return --key, *this; }
    CellOfKey operator--(int) { return {key--, cells}; }
    CellOfKey& operator+=(difference_type n) { return key += n, *this; }
    CellOfKey& operator-=(difference_type n) { return key -= n, *this; }
    friend CellOfKey operator+(CellOfKey at, difference_type n) { return at += n; }
    friend CellOfKey operator+(difference_type n, CellOfKey at) { return at += n; }
    friend CellOfKey operator-(CellOfKey at, difference_type n) { return at -= n; }
    friend difference_type operator-(const CellOfKey& a, const CellOfKey& b) { return a.key - b.key; }
    friend bool operator==(const CellOfKey& a, const CellOfKey& b) { return a.key == b.key; }
    friend auto operator<=>(const CellOfKey& a, const CellOfKey& b) { return a.key <=> b.key; }

private:
    const Key* key = nullptr;
    const Voxel* cells = nullptr;
};

/// The grid's cells: cell i is `cells[keys[i]]`, written front to back on fresh pages.
template <class Key> VoxelArray CellsFromKeys(const std::vector<Key>& keys, const Voxel* cells) {
    std::vector<Voxel> blocks = ReserveLarge<Voxel>(keys.size());
    blocks.insert(blocks.end(), CellOfKey<Key>(keys.data(), cells),
                  CellOfKey<Key>(keys.data() + keys.size(), cells));
    return VoxelArray(std::move(blocks));
}

/// A model read from a file, straight from its XYZI bytes: the grid is laid out one layer (one z)
/// at a time, each from one key byte per cell of that layer, the voxel's colour index (0: empty).
/// A layer's keys stay in the first-level cache while its voxels are put in, whatever order the
/// file lists them in (a converter's column order puts consecutive voxels a layer apart), and
/// the 256 cells a key can make are made once.
VoxelArray FromPacked(const Pelmaro::PackedVoxels& packed, const glm::ivec3& length,
                      const engine::Object* context) {
    const std::size_t X = static_cast<std::size_t>(length.x), Y = static_cast<std::size_t>(length.y),
                      Z = static_cast<std::size_t>(length.z);
    const std::size_t count = packed.Count();
    const std::uint8_t* const voxels = packed.bytes.data();

    // File order: every voxel's cell checked (the first outside is the one refused), and the
    // voxels of each layer counted. A z is a byte, so only the first 256 layers can hold voxels.
    std::array<std::uint32_t, 257> layerStart{};
    std::uint8_t lowest = 255, highest = 0;
    bool layerOrder = true; // listed layer by layer already, as a file written in grid order is
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* voxel = voxels + 4 * i;
        if (voxel[0] >= X || voxel[1] >= Y || voxel[2] >= Z)
            RefuseOutside(i, voxel[0], voxel[1], voxel[2], context);
        layerOrder = layerOrder && (i == 0 || voxel[2] >= (voxel - 4)[2]);
        ++layerStart[voxel[2] + 1u];
        lowest = std::min(lowest, voxel[3]);
        highest = std::max(highest, voxel[3]);
    }
    // The read refuses such a file; a key outside the palette would silently make an empty cell.
    if (count > 0 && (lowest == 0 || highest > packed.palette.size())) {
        const int bad = lowest == 0 ? 0 : highest;
        throw Pelmaro::Exceptions::OutOfRangeException(
            "Can not colour a voxel with colour index " + std::to_string(bad) +
            ", because the palette has no entry " + std::to_string(bad - 1) + "!");
    }
    for (std::size_t z = 0; z < 256; ++z) layerStart[z + 1] += layerStart[z];

    // The voxels grouped by layer, file order kept within a layer (a later voxel on a cell still
    // wins); a file already in layer order is used as it is.
    std::vector<std::uint8_t> grouped;
    const std::uint8_t* byLayer = voxels;
    if (!layerOrder) {
        grouped.resize(4 * count);
        std::array<std::uint32_t, 256> fill;
        std::copy(layerStart.begin(), layerStart.end() - 1, fill.begin());
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(&grouped[4 * std::size_t(fill[voxels[4 * i + 2]]++)], voxels + 4 * i, 4);
        byLayer = grouped.data();
    }

    std::array<Voxel, 256> cellOfIndex;
    cellOfIndex[0] = EmptyCell();
    for (std::size_t index = 1; index < cellOfIndex.size(); ++index)
        cellOfIndex[index] =
            index <= packed.palette.size() ? Voxel(packed.palette[index - 1], true) : EmptyCell();

    const std::size_t layerCells = X * Y;
    std::vector<std::uint8_t> keys(layerCells, 0);
    std::vector<Voxel> blocks = ReserveLarge<Voxel>(layerCells * Z);
    bool keysClear = true;
    for (std::size_t z = 0; z < Z; ++z) {
        const std::size_t first = z < 256 ? layerStart[z] : count, last = z < 256 ? layerStart[z + 1] : count;
        if (!keysClear) std::fill(keys.begin(), keys.end(), std::uint8_t{0});
        for (const std::uint8_t* voxel = byLayer + 4 * first; voxel != byLayer + 4 * last; voxel += 4)
            keys[voxel[0] + X * voxel[1]] = voxel[3];
        keysClear = first == last;
        blocks.insert(blocks.end(), CellOfKey<std::uint8_t>(keys.data(), cellOfIndex.data()),
                      CellOfKey<std::uint8_t>(keys.data() + layerCells, cellOfIndex.data()));
    }
    return VoxelArray(std::move(blocks));
}

/// A model made of records: the key of a cell is 1 + the number of the last record placed on it,
/// and key k stands for the cell record k - 1 makes.
VoxelArray FromRecords(const std::vector<Pelmaro::Voxel>& voxels, const glm::ivec3& length,
                       const engine::Object* context) {
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(length.x) * length.y * length.z, 0);
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        const Pelmaro::Voxel& v = voxels[i];
        const int x = GridIndex::TruncateToInt(v.Position.x);
        const int y = GridIndex::TruncateToInt(v.Position.y);
        const int z = GridIndex::TruncateToInt(v.Position.z);
        if (x < 0 || y < 0 || z < 0 || x >= length.x || y >= length.y || z >= length.z)
            RefuseOutside(i, x, y, z, context);
        keys[static_cast<std::size_t>(GridIndex::To1D(glm::ivec3(x, y, z), length))] =
            static_cast<std::uint32_t>(i + 1);
    }
    std::vector<Voxel> cellOfKey;
    cellOfKey.reserve(voxels.size() + 1);
    cellOfKey.push_back(EmptyCell());
    for (const Pelmaro::Voxel& v : voxels) cellOfKey.emplace_back(v.Color, true);
    return CellsFromKeys(keys, cellOfKey.data());
}

} // namespace

std::int32_t VoxToVoxelData::To1D(const glm::vec3& index, const glm::vec3& length) {
    return GridIndex::To1D(index, length);
}

VoxelData VoxToVoxelData::GenerateVoxelData(const Pelmaro::Interfaces::IModel& model,
                                            const engine::Object* context) {
    const glm::vec3 size = model.Size();
    const glm::ivec3 length(GridAxis(size.x, size), GridAxis(size.y, size), GridAxis(size.z, size));
    const std::int64_t cells = std::int64_t(length.x) * length.y * length.z;
    if (cells > GridIndex::MaxCells) {
        // Above 2^24 cells the float index form puts cells in the wrong place, and the grid would
        // take gigabytes: refuse such a model outright.
        throw Pelmaro::Exceptions::ArgumentOutOfRangeException(
            "Model size " + SizeText(size) + " has " + std::to_string(cells) + " cells, more than the " +
                std::to_string(GridIndex::MaxCells) + " a voxel grid may hold",
            "Size");
    }

    // Each voxel's cell in file order, so that the first voxel outside the grid is the one refused,
    // with its number in the message. Within 2^24 cells the float index form and the integer one
    // agree: the placement is that of filling a 3D grid and flattening it, x + X·(y + Y·z).
    if (const std::optional<Pelmaro::PackedVoxels> packed = model.Packed())
        return VoxelData(length, FromPacked(*packed, length, context));
    return VoxelData(length, FromRecords(model.Voxels(), length, context));
}

} // namespace Trelvik
