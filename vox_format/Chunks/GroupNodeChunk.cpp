/*
 * Reads on from the node header: a count, then that many int32 ids, with the count checked before
 * memory is reserved.
 */
#include "vox_format/Chunks/GroupNodeChunk.h"

namespace Pelmaro::Chunks {

GroupNodeChunk::GroupNodeChunk(std::span<const std::uint8_t> data, int depth) : NodeChunk(data, depth) {
    std::int32_t count = FormatParser.ParseInt32();
    FormatParser.CheckCount(count, 4, "count");
    childrenNodes.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) childrenNodes.push_back(FormatParser.ParseInt32());
}

} // namespace Pelmaro::Chunks
