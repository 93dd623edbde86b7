#pragma once
// Builds VOX bytes by hand: little-endian ints, length-prefixed strings, dictionaries and whole
// chunks. The writer uses it for valid files; tests use it for files no editor would save
// (repeated keys, wrong lengths, unknown ids).
//
//   auto content = Pelmaro::ByteWriter().Int32(5).Pairs({{"_name", "door"}}).Take();
//   auto chunk = Pelmaro::ByteWriter::Chunk("nGRP", content);
//   auto file = Pelmaro::ByteWriter::File(150, chunk);
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Pelmaro {

class ByteWriter {
public:
    /// Appends a little-endian int32.
    ByteWriter& Int32(std::int32_t value);
    /// Appends one byte.
    ByteWriter& Byte(std::uint8_t value);
    /// Appends raw bytes.
    ByteWriter& Bytes(std::span<const std::uint8_t> bytes);
    /// Appends an int32 length and the string's bytes as they are.
    ByteWriter& String(std::string_view bytes);
    /// Appends a pair count and the pairs, in the order given (repeats are written as given).
    ByteWriter& Pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

    /// The bytes so far.
    const std::vector<std::uint8_t>& Data() const { return data; }
    /// Hands the bytes over and leaves the writer empty.
    std::vector<std::uint8_t> Take() { return std::move(data); }

    /// A whole chunk: id (four characters), N, M, content, children.
    static std::vector<std::uint8_t> Chunk(std::string_view id, std::span<const std::uint8_t> content,
                                           std::span<const std::uint8_t> children = {});
    /// A whole file: "VOX ", version, then a MAIN chunk holding `mainChildren`.
    static std::vector<std::uint8_t> File(std::int32_t version, std::span<const std::uint8_t> mainChildren);

private:
    std::vector<std::uint8_t> data;
};

} // namespace Pelmaro
