#pragma once
// An XYZI chunk: a voxel count, then that many raw voxels.
//
//   for (const Pelmaro::RawVoxel& voxel : xyzi.Voxels()) ...
//   xyzi.ToString(); // "Id: Voxel, Content Length: 12, Children Length: 0, Voxel Count: 2"
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Interfaces/IVoxelChunk.h"

namespace Pelmaro::Chunks {

class VoxelChunk : public Chunk, public virtual Interfaces::IVoxelChunk {
public:
    explicit VoxelChunk(std::span<const std::uint8_t> data, int depth = 0);
    const std::vector<RawVoxel>& Voxels() const override { return voxels; }
    std::string ToString() const override;

private:
    std::vector<RawVoxel> voxels;
};

} // namespace Pelmaro::Chunks
