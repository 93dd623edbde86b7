#pragma once
// A model's voxels as its file stores them: four bytes each (x, y, z, colour index), with the
// palette the indices name. A model read from a file hands these out, so that code which only
// fills a grid reads the file's own bytes instead of a 40-byte record per voxel.
//
//   if (std::optional<Pelmaro::PackedVoxels> packed = model.Packed())
//       for (std::size_t i = 0; i < packed->Count(); ++i) {
//           const std::uint8_t* voxel = &packed->bytes[4 * i];              // x, y, z, index
//           glm::vec4 color = packed->palette[voxel[3] - 1];
//       }
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <span>

namespace Pelmaro {

struct PackedVoxels {
    /// x, y, z (0..255) and colour index per voxel, in XYZI order. Every index names an entry of
    /// `palette` (the read refuses a file where one does not).
    std::span<const std::uint8_t> bytes;
    /// The palette: colour index i names entry i - 1, components 0..255.
    std::span<const glm::vec4> palette;

    /// Number of voxels.
    std::size_t Count() const { return bytes.size() / 4; }
};

} // namespace Pelmaro
