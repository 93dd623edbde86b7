/*
 * Reads the extents from the content stored by the base class and appends them to the base text
 * when printed.
 */
#include "vox_format/Chunks/SizeChunk.h"

#include "vox_format/FormatParser.h"
#include "vox_format/detail/Text.h"

namespace Pelmaro::Chunks {

SizeChunk::SizeChunk(std::span<const std::uint8_t> data, int depth) : Chunk(data, depth) {
    FormatParser parser(content);
    size = parser.ParseVector3();
}

std::string SizeChunk::ToString() const {
    return Chunk::ToString() + ", " + detail::Text(size);
}

} // namespace Pelmaro::Chunks
