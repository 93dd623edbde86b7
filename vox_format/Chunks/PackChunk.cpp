/*
 * Reads the model count from the start of the content the base class has stored.
 */
#include "vox_format/Chunks/PackChunk.h"

#include "vox_format/FormatParser.h"

namespace Pelmaro::Chunks {

PackChunk::PackChunk(std::span<const std::uint8_t> data, int depth) : Chunk(data, depth) {
    FormatParser parser(content);
    modelCount = parser.ParseInt32();
}

} // namespace Pelmaro::Chunks
