/*
 * Each append method adds to the end of one byte vector and returns the writer, so chained calls
 * lay bytes down in call order. Chunk and File each fill a writer of their own from blocks that
 * are already finished, so a tree is built from the leaves up, with File wrapping the result last.
 */
#include "vox_format/ByteWriter.h"

namespace Pelmaro {

ByteWriter& ByteWriter::Int32(std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    // Shifting puts the lowest byte first whatever the host's byte order: 150 is stored as 96 00
    // 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<std::uint8_t>(bits >> shift));
    return *this;
}

ByteWriter& ByteWriter::Byte(std::uint8_t value) {
    data.push_back(value);
    return *this;
}

ByteWriter& ByteWriter::Bytes(std::span<const std::uint8_t> bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::String(std::string_view bytes) {
    Int32(static_cast<std::int32_t>(bytes.size()));
    for (char c : bytes) data.push_back(static_cast<std::uint8_t>(c));
    return *this;
}

ByteWriter& ByteWriter::Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Int32(static_cast<std::int32_t>(pairs.size()));
    for (const auto& [key, value] : pairs) String(key).String(value);
    return *this;
}

std::vector<std::uint8_t> ByteWriter::Chunk(std::string_view id, std::span<const std::uint8_t> content,
                                            std::span<const std::uint8_t> children) {
    ByteWriter writer;
    // A short id is padded with spaces and a long one cut, which keeps the header at 12 bytes.
    for (std::size_t i = 0; i < 4; ++i) writer.Byte(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
    writer.Int32(static_cast<std::int32_t>(content.size())).Int32(static_cast<std::int32_t>(children.size()));
    writer.Bytes(content).Bytes(children);
    return writer.Take();
}

std::vector<std::uint8_t> ByteWriter::File(std::int32_t version, std::span<const std::uint8_t> mainChildren) {
    ByteWriter writer;
    writer.Bytes(std::vector<std::uint8_t>{'V', 'O', 'X', ' '}).Int32(version);
    writer.Bytes(Chunk("MAIN", {}, mainChildren));
    return writer.Take();
}

} // namespace Pelmaro
