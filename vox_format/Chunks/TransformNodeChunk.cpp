#include "vox_format/Chunks/TransformNodeChunk.h"

#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/detail/Text.h"

#include <string_view>

namespace Pelmaro::Chunks {

namespace {
// "_t" holds "x y z"; pieces are split at every single space, so doubled spaces give empty pieces
// (which then fail to parse) rather than being skipped.
glm::vec3 ParseTranslation(const std::string& text) {
    std::string_view rest(text);
    std::string_view pieces[3];
    int found = 0;
    // Text after a third space is ignored: "1 -2 3 9" gives 1, -2, 3, while "1 2" yields two
    // pieces and throws below.
    while (found < 3) {
        auto space = rest.find(' ');
        pieces[found++] = rest.substr(0, space);
        // Must leave before the prefix is removed: npos + 1 wraps to 0, so the last piece would be
        // taken again.
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    if (found < 3)
        throw Exceptions::OutOfRangeException("Can not read the translation '" + text +
                                              "', because it has fewer than three parts!");
    return {static_cast<float>(detail::ParseDecimalInt32(pieces[0])),
            static_cast<float>(detail::ParseDecimalInt32(pieces[1])),
            static_cast<float>(detail::ParseDecimalInt32(pieces[2]))};
}
} // namespace

TransformNodeChunk::TransformNodeChunk(std::span<const std::uint8_t> data, int depth)
    : NodeChunk(data, depth) {
    const Dictionary& attributes = Attributes();
    if (auto found = attributes.find("_name"); found != attributes.end()) name = found->second;
    if (auto found = attributes.find("_hidden"); found != attributes.end()) isHidden = found->second == "1";

    childNodeId = FormatParser.ParseInt32();
    reservedId = FormatParser.ParseInt32();
    layerId = FormatParser.ParseInt32();
    std::int32_t frameCount = FormatParser.ParseInt32();
    // Each frame is at least an empty dictionary's pair count.
    FormatParser.CheckCount(frameCount, 4, "count");
    frames.reserve(static_cast<std::size_t>(frameCount));
    std::vector<::Pelmaro::FormatParser::PairBytes> frameAttributes; // read in place, one list for all frames
    for (std::int32_t i = 0; i < frameCount; ++i) {
        FormatParser.ParseDictionaryBytes(frameAttributes);
        Frame frame;
        if (auto found = ::Pelmaro::FormatParser::FindValue(frameAttributes, "_r"))
            frame.Rotation = detail::ParseDecimalByte(detail::Latin1ToUtf8(*found));
        if (auto found = ::Pelmaro::FormatParser::FindValue(frameAttributes, "_t"))
            frame.Translation = ParseTranslation(detail::Latin1ToUtf8(*found));
        frames.push_back(frame);
    }
}

} // namespace Pelmaro::Chunks
