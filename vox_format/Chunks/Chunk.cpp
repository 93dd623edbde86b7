/*
 * Reads one chunk from the front of a block: the id, two lengths, the content bytes and then the
 * child chunks. All the work happens in the constructor, so a chunk either exists fully parsed or
 * the constructor throws.
 */
#include "vox_format/Chunks/Chunk.h"

#include "vox_format/ChunkTypeMapping.h"
#include "vox_format/Exceptions/InvalidDataException.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/FormatParser.h"

#include <limits>

namespace Pelmaro::Chunks {

Chunk::Chunk(std::span<const std::uint8_t> data, int depth) {
    // Tested before emptiness because a default span is both null and empty, and the two cases
    // raise different error kinds.
    if (data.data() == nullptr) throw Exceptions::ArgumentNullException("data is null!", "data");
    if (data.empty()) throw Exceptions::ArgumentException("data is empty!", "data");
    // Each level costs only a 12-byte header, so a hostile file could otherwise nest deep enough
    // to run the parser out of stack.
    if (depth > MaxDepth)
        throw Exceptions::InvalidDataException("Can not read chunk, because chunks are nested deeper than " +
                                               std::to_string(MaxDepth) + " levels!");

    FormatParser parser(data, depth);
    type = parser.ParseChunkId();
    // Both lengths come before the content, so they must be read in this order before either
    // block.
    std::int32_t contentLength = parser.ParseInt32();
    std::int32_t childrenLength = parser.ParseInt32();
    content = parser.ParseBytes(contentLength);
    children = parser.ParseChunks(childrenLength);
    // Two lengths that each fit an int32 can add up to more, so the offset is checked before it is
    // narrowed.
    if (parser.CurrentOffset() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw Exceptions::OverflowException(
            "Can not read chunk, because it is larger than 2147483647 bytes!");
    totalBytes = static_cast<std::int32_t>(parser.CurrentOffset());
}

std::string Chunk::ToString() const {
    // The second figure counts the direct child chunks, not the bytes they take up.
    return "Id: " + std::string(ChunkTypeName(type)) + ", Content Length: " + std::to_string(content.size()) +
           ", Children Length: " + std::to_string(children.size());
}

} // namespace Pelmaro::Chunks
