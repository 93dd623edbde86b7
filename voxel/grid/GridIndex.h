#pragma once
// The one mapping between a cell's coordinates and its place in a grid's flat cell array:
// i = x + X·(y + Y·z), so x varies fastest, then y, then z; and back z = i / (X·Y), y = (i mod X·Y) / X,
// x = i mod X. The grid classes expose it under their own names (VoxelObject::To1D, VoxelStruct::To1D,
// ...) and forward here, so every form does the same arithmetic.
//
//   int i = Trelvik::GridIndex::To1D(glm::ivec3(1, 2, 1), glm::ivec3(4, 3, 2));     // 21
//   glm::vec3 c = Trelvik::GridIndex::To3D(21, 4, 3);                              // (1, 2, 1)
//   int f = Trelvik::GridIndex::To1D(glm::vec3(1, 2, 1), glm::vec3(4, 3, 2));      // 21, in floats
//
// The float forms compute in single precision and truncate toward zero. They agree with the integer
// form for whole coordinates while the grid has at most 2^24 cells; above that, float rounding puts
// some cells at a neighbour's index, which is why grids are limited to 2^24 cells.
#include <cstdint>

#include <glm/vec3.hpp>

namespace Trelvik {

class GridIndex {
public:
    /// Largest number of cells a grid may have (the float forms are exact up to here).
    static constexpr std::int64_t MaxCells = std::int64_t(1) << 24;

    /// Integer form: x + X·(y + Y·z), wrapping like 32-bit arithmetic outside the grid.
    static std::int32_t To1D(const glm::ivec3& index, const glm::ivec3& length) {
        std::int64_t i = std::int64_t(index.x) +
                         std::int64_t(length.x) * (std::int64_t(index.y) + std::int64_t(length.y) * index.z);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(i)));
    }
    /// Float form: t = y + z·Y; t = t·X; i = x + t, in single precision, truncated toward zero.
    static std::int32_t To1D(const glm::vec3& index, const glm::vec3& length) {
        float t = index.y + index.z * length.y;
        t = t * length.x;
        float i = index.x + t;
        return TruncateToInt(i);
    }
    /// Float form with an integer grid size (the voxel object's `length`).
    static std::int32_t To1D(const glm::vec3& index, const glm::ivec3& length) {
        return To1D(index, glm::vec3(static_cast<float>(length.x), static_cast<float>(length.y),
                                     static_cast<float>(length.z)));
    }
    /// Back from a flat index; only the low 32 bits of `index` take part. Returns (x, y, z) as floats.
    /// A grid with a zero X or X·Y has no cells: the result is (0, 0, 0).
    static glm::vec3 To3D(std::int64_t index, std::int32_t xMax, std::int32_t yMax) {
        std::int32_t i =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(index)));
        std::int64_t layer = std::int64_t(xMax) * yMax;
        if (xMax == 0 || layer == 0) return glm::vec3(0.0f);
        std::int64_t z = i / layer;
        std::int64_t r = i % layer;
        std::int64_t y = r / xMax;
        std::int64_t x = r % xMax;
        return glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    /// Truncates toward zero; NaN and values outside the int32 range give INT32_MIN, an index no grid has.
    static std::int32_t TruncateToInt(float value) {
        if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
        return static_cast<std::int32_t>(value);
    }
};

} // namespace Trelvik
