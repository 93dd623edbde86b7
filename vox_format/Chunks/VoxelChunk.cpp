#include "vox_format/Chunks/VoxelChunk.h"

#include "vox_format/FormatParser.h"

namespace Pelmaro::Chunks {

VoxelChunk::VoxelChunk(std::span<const std::uint8_t> data, int depth) : Chunk(data, depth) {
    FormatParser parser(content);
    voxelCount = parser.ParseInt32();
    // A count the content can not hold fails here, as reading the voxels would.
    parser.CheckCount(voxelCount, 4, "count");
}

const std::vector<RawVoxel>& VoxelChunk::Voxels() const {
    std::call_once(voxelsMade, [this] {
        FormatParser parser(VoxelBytes());
        voxels = parser.ParseRawVoxels(voxelCount);
    });
    return voxels;
}

std::string VoxelChunk::ToString() const {
    return Chunk::ToString() + ", Voxel Count: " + std::to_string(voxelCount);
}

} // namespace Pelmaro::Chunks
