#pragma once
// An XYZI chunk: the voxels of one model in file order.
//
//   for (const Pelmaro::RawVoxel& voxel : xyzi->Voxels()) ...
#include "vox_format/Interfaces/IChunk.h"
#include "vox_format/RawVoxel.h"

namespace Pelmaro::Interfaces {

class IVoxelChunk : public virtual IChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::Voxel;
    /// The stored voxels, in file order.
    virtual const std::vector<RawVoxel>& Voxels() const = 0;
};

} // namespace Pelmaro::Interfaces
