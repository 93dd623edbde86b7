#pragma once
// An XYZI chunk: the voxels of one model in file order.
//
//   for (const Pelmaro::RawVoxel& voxel : xyzi->Voxels()) ...
#include "vox_format/Interfaces/IChunk.h"
#include "vox_format/RawVoxel.h"

#include <span>

namespace Pelmaro::Interfaces {

class IVoxelChunk : public virtual IChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::Voxel;
    /// The stored voxels, in file order.
    virtual const std::vector<RawVoxel>& Voxels() const = 0;
    /// Number of stored voxels.
    virtual std::int32_t VoxelCount() const = 0;
    /// The stored voxels as they lie in the content: x, y, z and colour index bytes, 4 per voxel
    /// (what model extraction and the grid conversion read, without making records).
    virtual std::span<const std::uint8_t> VoxelBytes() const = 0;
};

} // namespace Pelmaro::Interfaces
