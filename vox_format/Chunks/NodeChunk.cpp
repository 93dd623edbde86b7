/*
 * The base class stores the content before the cursor over it is made, then the header fields are
 * read.
 */
#include "vox_format/Chunks/NodeChunk.h"

namespace Pelmaro::Chunks {

NodeChunk::NodeChunk(std::span<const std::uint8_t> data, int depth)
    : Chunk(data, depth), FormatParser(std::span<const std::uint8_t>(content)) {
    nodeId = FormatParser.ParseInt32();
    attributes = FormatParser.ParseDictionary();
}

} // namespace Pelmaro::Chunks
