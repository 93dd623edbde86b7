/*
 * Decodes a fixed number of colours from the content once the base class has stored it.
 */
#include "vox_format/Chunks/PaletteChunk.h"

#include "vox_format/FormatParser.h"

namespace Pelmaro::Chunks {

PaletteChunk::PaletteChunk(std::span<const std::uint8_t> data, int depth) : Chunk(data, depth) {
    FormatParser parser(content);
    colors = parser.ParseColors(ColorCount);
}

} // namespace Pelmaro::Chunks
