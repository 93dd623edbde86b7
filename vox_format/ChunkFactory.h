#pragma once
// Builds the chunk class that matches the id at the start of a byte block (a plain Chunk for kinds
// whose content we keep uninterpreted). The block may run on past the chunk: it is the rest of the
// enclosing block.
//
//   std::shared_ptr<Pelmaro::Interfaces::IChunk> main = Pelmaro::ChunkFactory::Parse(bytes.subspan(8));
#include "vox_format/ChunkType.h"
#include "vox_format/Interfaces/IChunk.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Pelmaro {

class ChunkFactory {
public:
    /// The chunk at the start of `data`; `depth` is its nesting level (0 for the main chunk).
    static std::shared_ptr<Interfaces::IChunk> Parse(std::span<const std::uint8_t> data, int depth = 0);

private:
    static ChunkType GetChunkId(std::span<const std::uint8_t> chunkData);
};

} // namespace Pelmaro
