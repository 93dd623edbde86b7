#pragma once
// An XYZI chunk: a voxel count, then that many raw voxels.
//
//   for (const Pelmaro::RawVoxel& voxel : xyzi.Voxels()) ...
//   xyzi.ToString(); // "Id: Voxel, Content Length: 12, Children Length: 0, Voxel Count: 2"
//
// The count is checked against the content when the chunk is built; the RawVoxel records are laid
// out from the content bytes the first time someone asks for them. Models read from a file keep
// pointing at these bytes (VoxelBytes), so a read makes no record per voxel at all.
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Interfaces/IVoxelChunk.h"

#include <mutex>
#include <span>

namespace Pelmaro::Chunks {

class VoxelChunk : public Chunk, public virtual Interfaces::IVoxelChunk {
public:
    explicit VoxelChunk(std::span<const std::uint8_t> data, int depth = 0);
    /// The raw voxels, made from the content on first use (safe to call from several threads).
    const std::vector<RawVoxel>& Voxels() const override;
    std::string ToString() const override;

    std::int32_t VoxelCount() const override { return voxelCount; }
    std::span<const std::uint8_t> VoxelBytes() const override {
        return std::span<const std::uint8_t>(content).subspan(4, 4 * static_cast<std::size_t>(voxelCount));
    }

protected:
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::IVoxelChunk*>(this) : nullptr;
    }

private:
    std::int32_t voxelCount = 0;
    mutable std::once_flag voxelsMade;
    mutable std::vector<RawVoxel> voxels;
};

} // namespace Pelmaro::Chunks
