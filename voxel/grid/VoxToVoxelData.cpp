#include "voxel/grid/VoxToVoxelData.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "vox_format/Exceptions/VoxException.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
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

/// A record placed in a row of the grid (the cells y + Y·z): its x and what it puts there, its
/// colour as four bytes when every record's colour is whole numbers 0..255 (as a file's palette
/// gives them), else its place in the records.
struct RowCell {
    std::uint32_t x;
    std::uint32_t content;
};

/// A record as read, before it is put in its row's bucket.
struct StagedCell {
    std::uint32_t row;
    RowCell cell;
};

bool IsColourByte(float value) {
    return value >= 0.0f && value <= 255.0f && !std::signbit(value) &&
           static_cast<float>(static_cast<int>(value)) == value;
}

std::uint32_t PackColour(const glm::vec4& c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

glm::vec4 UnpackColour(std::uint32_t packed) {
    return {static_cast<float>(packed & 0xffu), static_cast<float>((packed >> 8) & 0xffu),
            static_cast<float>((packed >> 16) & 0xffu), static_cast<float>(packed >> 24)};
}

/// `count` elements' room, asked on large pages before the first touch (a big array is fresh
/// memory from the system at every conversion).
template <class T> std::vector<T> ReserveLarge(std::size_t count) {
    std::vector<T> values;
    values.reserve(count);
    engine::platform::PreferLargePages(values.data(), count * sizeof(T));
    return values;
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

    // Every record's row first, in file order, so that the first record outside the grid is the one
    // refused, with its number in the message. Within 2^24 cells the float index form and the integer
    // one agree: the placement is that of filling a 3D grid and flattening it, x + X·(y + Y·z).
    const std::vector<Pelmaro::Voxel>& voxels = model.Voxels();
    const std::size_t rows = static_cast<std::size_t>(length.y) * static_cast<std::size_t>(length.z);
    std::vector<StagedCell> staged = ReserveLarge<StagedCell>(voxels.size());
    std::vector<std::uint32_t> rowStart(rows + 1, 0);
    bool colourBytes = true;
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        const Pelmaro::Voxel& v = voxels[i];
        const int x = GridIndex::TruncateToInt(v.Position.x);
        const int y = GridIndex::TruncateToInt(v.Position.y);
        const int z = GridIndex::TruncateToInt(v.Position.z);
        try {
            if (x < 0 || y < 0 || z < 0 || x >= length.x || y >= length.y || z >= length.z)
                throw Pelmaro::Exceptions::OutOfRangeException("Index was outside the bounds of the array.");
        } catch (const std::exception& e) {
            engine::Log::Warning("Error sorting Voxel Array! \n Voxel: " + std::to_string(i) +
                                     ", Array Position: " + std::to_string(x) + "/" + std::to_string(y) +
                                     "/" + std::to_string(z) + e.what(),
                                 context);
            throw;
        }
        const auto row = static_cast<std::uint32_t>(y + length.y * z);
        const bool bytes = IsColourByte(v.Color.r) && IsColourByte(v.Color.g) && IsColourByte(v.Color.b) &&
                           IsColourByte(v.Color.a);
        colourBytes = colourBytes && bytes;
        staged.push_back({row, {static_cast<std::uint32_t>(x), bytes ? PackColour(v.Color) : 0u}});
        ++rowStart[row + 1];
    }
    // A colour that is not four bytes (a model made in code): every cell refers to its record instead.
    if (!colourBytes)
        for (std::size_t i = 0; i < staged.size(); ++i)
            staged[i].cell.content = static_cast<std::uint32_t>(i);

    // Bucketed by row, file order kept within a row (a later record on a cell wins, as it always has).
    for (std::size_t r = 0; r < rows; ++r) rowStart[r + 1] += rowStart[r];
    std::vector<RowCell> byRow = ReserveLarge<RowCell>(staged.size());
    byRow.resize(staged.size());
    {
        std::vector<std::uint32_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (const StagedCell& s : staged) byRow[fill[s.row]++] = s.cell;
    }
    staged = {};

    // The grid is written front to back, row by row, on fresh pages asked large: a row is laid empty
    // and its records put in while it is still in the cache.
    const Voxel empty(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), false);
    std::vector<Voxel> blocks = ReserveLarge<Voxel>(static_cast<std::size_t>(cells));
    const std::size_t rowLength = static_cast<std::size_t>(length.x);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t base = blocks.size();
        for (std::size_t x = 0; x < rowLength; ++x) blocks.push_back(empty); // faster than a fill here
        for (std::uint32_t k = rowStart[r]; k < rowStart[r + 1]; ++k) {
            const RowCell& placed = byRow[k];
            blocks[base + placed.x] =
                Voxel(colourBytes ? UnpackColour(placed.content) : voxels[placed.content].Color, true);
        }
    }
    return VoxelData(length, VoxelArray(std::move(blocks)));
}

} // namespace Trelvik
