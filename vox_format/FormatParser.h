#pragma once
// A cursor over one byte array: every Parse call reads at the current offset and moves past what it
// read. Lengths and counts are checked against the bytes that remain before anything is allocated,
// so a tiny file can never ask for gigabytes; reading past the end raises OutOfRangeException.
//
//   Pelmaro::FormatParser parser(content);
//   std::int32_t nodeId = parser.ParseInt32();
//   Pelmaro::Dictionary attributes = parser.ParseDictionary();
#include "vox_format/ChunkType.h"
#include "vox_format/Dictionary.h"
#include "vox_format/RawVoxel.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pelmaro {

namespace Interfaces {
class IChunk;
}

class FormatParser {
public:
    /// A cursor at offset 0 of `data`, which must outlive it. `depth` is the nesting level of the
    /// chunk whose bytes these are (children parsed from here sit one level deeper).
    explicit FormatParser(std::span<const std::uint8_t> data, int depth = 0) : data(data), depth(depth) {}

    /// Bytes consumed so far.
    std::size_t CurrentOffset() const { return currentOffset; }
    /// Bytes left after the current offset.
    std::size_t Remaining() const { return data.size() - currentOffset; }

    /// One byte.
    std::uint8_t ParseByte();
    /// A copy of the next `count` bytes.
    std::vector<std::uint8_t> ParseBytes(std::int32_t count);
    /// One byte as an int 0..255.
    std::int32_t ParseInt8();
    /// A little-endian int32.
    std::int32_t ParseInt32() {
        const std::uint8_t* bytes = Take(4, "count").data();
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
    }
    /// A chunk id: four bytes mapped to their kind without making a string of them; fails as
    /// ChunkTypeMapping::GetChunkId does for an id it does not know.
    ChunkType ParseChunkId();
    /// `length` bytes as ISO 8859-1 characters (each byte one character), held as UTF-8.
    std::string ParseString(std::int32_t length);
    /// An int32 length, then that many bytes as a string.
    std::string ParseStringAuto();
    /// Three int32 as a float vector.
    glm::vec3 ParseVector3();
    /// x, y, z, colour index bytes.
    RawVoxel ParseRawVoxel();
    /// `count` raw voxels, in order.
    std::vector<RawVoxel> ParseRawVoxels(std::int32_t count);
    /// r, g, b, a bytes as floats 0..255.
    glm::vec4 ParseColor();
    /// `count` colours, in order.
    std::vector<glm::vec4> ParseColors(std::int32_t count);
    /// An int32 pair count, then that many key and value strings; throws DuplicateKeyException on a
    /// repeated key.
    Dictionary ParseDictionary();
    /// One key and value of a dictionary as they lie in the bytes (ISO 8859-1).
    struct PairBytes {
        std::span<const std::uint8_t> key;
        std::span<const std::uint8_t> value;
    };
    /// Reads a dictionary as ParseDictionary does (the same checks, the same errors) into `pairs`,
    /// which it clears first, without making a string of any key or value: for the dictionaries of
    /// frames and shape entries, whose few keys are looked at and then dropped. The spans point into
    /// this parser's bytes.
    void ParseDictionaryBytes(std::vector<PairBytes>& pairs);
    /// The value of `key` among `pairs`, or none.
    static std::optional<std::span<const std::uint8_t>> FindValue(const std::vector<PairBytes>& pairs,
                                                                  std::string_view key);
    /// The chunks of the next `count` bytes (a children block); moves past the bytes they span.
    std::vector<std::shared_ptr<Interfaces::IChunk>> ParseChunks(std::int32_t count);
    /// Splits a whole children block into its chunks, in order.
    std::vector<std::shared_ptr<Interfaces::IChunk>> GetChunks(std::span<const std::uint8_t> block) const;

    /// Throws ArgumentOutOfRangeException when `count` is negative and OutOfRangeException when
    /// `count` items of `itemBytes` bytes each cannot fit in the remaining bytes.
    void CheckCount(std::int64_t count, std::int64_t itemBytes, const char* paramName) const {
        // count < 2^31 and itemBytes is a small record size, so the product fits.
        if (count < 0 || count * itemBytes > static_cast<std::int64_t>(Remaining())) [[unlikely]]
            ThrowBadCount(count, itemBytes, paramName);
    }

private:
    /// The next `count` bytes as a view; advances past them.
    std::span<const std::uint8_t> Take(std::int64_t count, const char* paramName) {
        CheckCount(count, 1, paramName);
        auto taken = data.subspan(currentOffset, static_cast<std::size_t>(count));
        currentOffset += static_cast<std::size_t>(count);
        return taken;
    }
    /// The error CheckCount raises, kept out of line so that the checks stay small.
    [[noreturn]] void ThrowBadCount(std::int64_t count, std::int64_t itemBytes, const char* paramName) const;

    std::span<const std::uint8_t> data;
    std::size_t currentOffset = 0;
    int depth = 0;
};

} // namespace Pelmaro
