#pragma once
// A voxel as an XYZI chunk stores it: its cell in the model and an index into the palette
// (1..255; index i names palette entry i - 1).
//
//   Pelmaro::RawVoxel voxel({1, 2, 3}, 5);
//   std::string text = voxel.ToString(); // "Position: [1, 2, 3], Color Index: [5]"
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace Pelmaro {

struct RawVoxel {
    RawVoxel() = default;
    /// A voxel at `position` (whole numbers 0..255) with palette index `colorIndex`.
    RawVoxel(glm::vec3 position, std::int32_t colorIndex) : Position(position), ColorIndex(colorIndex) {}

    /// "Position: [x, y, z], Color Index: [i]".
    std::string ToString() const;

    /// The voxel's cell in its model, file axes.
    glm::vec3 Position{0.0f};
    /// The palette index as stored, 0..255.
    std::int32_t ColorIndex = 0;
};

} // namespace Pelmaro
