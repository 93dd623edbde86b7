#include "vox_format/Chunks/VoxelChunk.h"

#include "vox_format/FormatParser.h"

namespace Pelmaro::Chunks {

VoxelChunk::VoxelChunk(std::span<const std::uint8_t> data, int depth) : Chunk(data, depth) {
    FormatParser parser(content);
    std::int32_t count = parser.ParseInt32();
    voxels = parser.ParseRawVoxels(count);
}

std::string VoxelChunk::ToString() const {
    return Chunk::ToString() + ", Voxel Count: " + std::to_string(voxels.size());
}

} // namespace Pelmaro::Chunks
