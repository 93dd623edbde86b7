/*
 * Picks the class for the chunk at the start of a byte block by peeking at its id, then hands the
 * whole block to that class's constructor. The constructor reads the header again from the first
 * byte, so the peek must not consume anything. The nesting depth goes through unchanged.
 */
#include "vox_format/ChunkFactory.h"

#include "vox_format/ChunkTypeMapping.h"
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Chunks/GroupNodeChunk.h"
#include "vox_format/Chunks/PackChunk.h"
#include "vox_format/Chunks/PaletteChunk.h"
#include "vox_format/Chunks/ShapeNodeChunk.h"
#include "vox_format/Chunks/SizeChunk.h"
#include "vox_format/Chunks/TransformNodeChunk.h"
#include "vox_format/Chunks/VoxelChunk.h"
#include "vox_format/FormatParser.h"

namespace Pelmaro {

// The parser here is a throwaway with its own cursor, so the caller's span still begins at the id
// afterwards.
ChunkType ChunkFactory::GetChunkId(std::span<const std::uint8_t> chunkData) {
    FormatParser parser(chunkData);
    return parser.ParseChunkId();
}

std::shared_ptr<Interfaces::IChunk> ChunkFactory::Parse(std::span<const std::uint8_t> data, int depth) {
    switch (GetChunkId(data)) {
    case ChunkType::Pack:
        return std::make_shared<Chunks::PackChunk>(data, depth);
    case ChunkType::Size:
        return std::make_shared<Chunks::SizeChunk>(data, depth);
    case ChunkType::Voxel:
        return std::make_shared<Chunks::VoxelChunk>(data, depth);
    case ChunkType::Palette:
        return std::make_shared<Chunks::PaletteChunk>(data, depth);
    case ChunkType::TransformNode:
        return std::make_shared<Chunks::TransformNodeChunk>(data, depth);
    case ChunkType::GroupNode:
        return std::make_shared<Chunks::GroupNodeChunk>(data, depth);
    case ChunkType::ShapeNode:
        return std::make_shared<Chunks::ShapeNodeChunk>(data, depth);
    // MAIN, materials, layers and the other kinds without a case keep their content as plain
    // bytes. A new typed chunk needs its own case here, or it is built as a plain Chunk.
    default:
        return std::make_shared<Chunks::Chunk>(data, depth);
    }
}

} // namespace Pelmaro
