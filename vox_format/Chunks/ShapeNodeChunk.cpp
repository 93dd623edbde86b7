#include "vox_format/Chunks/ShapeNodeChunk.h"

namespace Pelmaro::Chunks {

ShapeNodeChunk::ShapeNodeChunk(std::span<const std::uint8_t> data, int depth) : NodeChunk(data, depth) {
    std::int32_t count = FormatParser.ParseInt32();
    // Each entry is a model id and at least an empty dictionary's pair count.
    FormatParser.CheckCount(count, 8, "count");
    models.reserve(static_cast<std::size_t>(count));
    std::vector<::Pelmaro::FormatParser::PairBytes> modelAttributes; // read and dropped
    for (std::int32_t i = 0; i < count; ++i) {
        models.push_back(FormatParser.ParseInt32());
        FormatParser.ParseDictionaryBytes(modelAttributes);
    }
}

} // namespace Pelmaro::Chunks
