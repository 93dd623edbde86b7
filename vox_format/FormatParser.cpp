/*
 * Turns a span of bytes into integers, strings, vectors, voxels, dictionaries and child chunks by
 * moving one shared offset forward. Simple reads go through Take, which checks the size before it
 * moves the offset, so a failed read leaves the offset at the item that did not fit. Readers of
 * lists check the whole count before they reserve or fill anything. Child chunks take another
 * path: GetChunks walks a block with its own offset and hands each piece to ChunkFactory one level
 * deeper, and ParseChunks then moves the shared offset past them.
 */
#include "vox_format/FormatParser.h"

#include "vox_format/ChunkFactory.h"
#include "vox_format/ChunkTypeMapping.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Interfaces/IChunk.h"
#include "vox_format/detail/LargeBlocks.h"
#include "vox_format/detail/Text.h"

#include <algorithm>
#include <cstring>

namespace Pelmaro {

using namespace Exceptions;

namespace {
// Needs four readable bytes, since nothing is checked here. The shifts are done unsigned so that a
// high top byte does not shift into a sign bit: FE FF FF FF becomes 0xFFFFFFFE, which casts to -2.
std::int32_t LoadInt32(const std::uint8_t* bytes) {
    auto value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                 static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}
} // namespace

// Expects a check that has already failed: whatever is not negative is reported as too long. With
// 10 bytes left, 3 items of 4 bytes give "12 bytes" against "only 10 bytes remain".
void FormatParser::ThrowBadCount(std::int64_t count, std::int64_t itemBytes, const char* paramName) const {
    if (count < 0)
        throw ArgumentOutOfRangeException("Can not read " + std::to_string(count) + " items at offset " +
                                              std::to_string(currentOffset) +
                                              ", because a count can not be "
                                              "negative!",
                                          paramName);
    throw OutOfRangeException("Can not read " + std::to_string(count * itemBytes) + " bytes at offset " +
                              std::to_string(currentOffset) + ", because only " +
                              std::to_string(Remaining()) + " bytes remain!");
}

ChunkType FormatParser::ParseChunkId() {
    // The four bytes are consumed even when the id turns out to be unknown.
    auto id = Take(4, "length");
    if (auto known = ChunkTypeMapping::Find(id)) return *known;
    // Only an unknown id becomes text, for the message.
    return ChunkTypeMapping::GetChunkId(detail::Latin1ToUtf8(id));
}

std::uint8_t FormatParser::ParseByte() {
    return Take(1, "count")[0];
}

std::vector<std::uint8_t> FormatParser::ParseBytes(std::int32_t count) {
    // Take runs before the reservation, so an oversized count throws before memory is requested
    // for it.
    auto bytes = Take(count, "count");
    std::vector<std::uint8_t> copy;
    detail::ReserveLarge(copy, bytes.size()); // a big model's XYZI content runs to megabytes
    copy.assign(bytes.begin(), bytes.end());
    return copy;
}

std::int32_t FormatParser::ParseInt8() {
    return ParseByte();
}

// `length` counts stored bytes, not bytes of the result: 41 E9 is length 2 but yields three UTF-8
// bytes, because E9 needs two.
std::string FormatParser::ParseString(std::int32_t length) {
    return detail::Latin1ToUtf8(Take(length, "length"));
}

std::string FormatParser::ParseStringAuto() {
    return ParseString(ParseInt32());
}

// A float holds whole numbers exactly only up to 2^24, so a stored 16777217 comes back as
// 16777216.
glm::vec3 FormatParser::ParseVector3() {
    auto bytes = Take(12, "count");
    return {static_cast<float>(LoadInt32(bytes.data())), static_cast<float>(LoadInt32(bytes.data() + 4)),
            static_cast<float>(LoadInt32(bytes.data() + 8))};
}

RawVoxel FormatParser::ParseRawVoxel() {
    auto bytes = Take(4, "count");
    return RawVoxel(glm::vec3(bytes[0], bytes[1], bytes[2]), bytes[3]);
}

std::vector<RawVoxel> FormatParser::ParseRawVoxels(std::int32_t count) {
    // Checked in items before the multiplication, so a count of -1 is reported as -1 items and not
    // as -4.
    CheckCount(count, 4, "count");
    // Widened to 64 bits first: 600,000,000 voxels would be 2,400,000,000 bytes, more than an
    // int32 holds.
    auto bytes = Take(static_cast<std::int64_t>(count) * 4, "count");
    std::vector<RawVoxel> voxels;
    voxels.reserve(static_cast<std::size_t>(count));
    for (const std::uint8_t* in = bytes.data(); in != bytes.data() + bytes.size(); in += 4)
        voxels.emplace_back(glm::vec3(in[0], in[1], in[2]), in[3]);
    return voxels;
}

glm::vec4 FormatParser::ParseColor() {
    auto bytes = Take(4, "count");
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::vector<glm::vec4> FormatParser::ParseColors(std::int32_t count) {
    CheckCount(count, 4, "count");
    auto bytes = Take(static_cast<std::int64_t>(count) * 4, "count");
    std::vector<glm::vec4> colors(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        colors[i] = glm::vec4(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]);
    return colors;
}

Dictionary FormatParser::ParseDictionary() {
    std::int32_t pairs = ParseInt32();
    // Each pair holds at least its two length fields.
    CheckCount(pairs, 8, "count");
    Dictionary dictionary;
    for (std::int32_t i = 0; i < pairs; ++i) {
        // Key and value are read in separate statements because C++ does not fix the order in
        // which function arguments are evaluated; as two arguments of one call they could be
        // swapped.
        std::string key = ParseStringAuto();
        std::string value = ParseStringAuto();
        auto [where, added] = dictionary.try_emplace(std::move(key), std::move(value));
        if (!added)
            throw DuplicateKeyException(
                "An item with the same key has already been added. Key: " + where->first, "key");
    }
    return dictionary;
}

namespace {
// Two empty spans are equal, so two empty keys count as a repeat. The empty test also keeps a null
// data pointer away from memcmp, which does not allow one even for size 0.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The first pair (in file order) whose key an earlier pair already has, or -1: the pair a map
// filled in order refuses. Few keys are compared with each other; many are sorted first.
std::ptrdiff_t FirstRepeatedKey(const std::vector<FormatParser::PairBytes>& pairs) {
    constexpr std::size_t FewKeys = 16;
    if (pairs.size() <= FewKeys) {
        // The later index is the outer loop, so the first hit is the smallest repeated position:
        // keys a, b, b, a return 2. Sixteen keys cost at most 120 comparisons and no allocation.
        for (std::size_t i = 1; i < pairs.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (SameBytes(pairs[i].key, pairs[j].key)) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // Positions are sorted instead of pairs, which leaves the caller's list untouched and keeps
    // the file order known.
    std::vector<std::size_t> order(pairs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto keyLess = [&pairs](std::size_t a, std::size_t b) {
        const auto& x = pairs[a].key;
        const auto& y = pairs[b].key;
        const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        // Equal keys fall back to their position, since std::sort may otherwise leave them in any
        // order and the run test below relies on rising positions.
        return less || (!std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) && a < b);
    };
    std::sort(order.begin(), order.end(), keyLess);
    // Each run offers its second position and the smallest wins: if a sits at 2, 7 and 9 and b at
    // 0 and 5, the runs offer 7 and 5, and 5 is returned.
    std::ptrdiff_t first = -1;
    for (std::size_t k = 1; k < order.size(); ++k)
        // Within a run of equal keys the indices rise: the run's second one is its first repeat.
        if (SameBytes(pairs[order[k]].key, pairs[order[k - 1]].key) &&
            (k < 2 || !SameBytes(pairs[order[k - 1]].key, pairs[order[k - 2]].key)))
            if (first < 0 || static_cast<std::ptrdiff_t>(order[k]) < first)
                first = static_cast<std::ptrdiff_t>(order[k]);
    return first;
}
} // namespace

void FormatParser::ParseDictionaryBytes(std::vector<PairBytes>& pairs) {
    pairs.clear();
    std::int32_t count = ParseInt32();
    // Each pair holds at least its two length fields.
    CheckCount(count, 8, "count");
    for (std::int32_t i = 0; i < count; ++i) {
        // The inner ParseInt32 finishes before Take starts, so the view begins just after the
        // length field.
        const auto key = Take(ParseInt32(), "length");
        const auto value = Take(ParseInt32(), "length");
        pairs.push_back({key, value});
    }
    if (const std::ptrdiff_t repeated = FirstRepeatedKey(pairs); repeated >= 0)
        throw DuplicateKeyException("An item with the same key has already been added. Key: " +
                                        detail::Latin1ToUtf8(pairs[static_cast<std::size_t>(repeated)].key),
                                    "key");
}

// Compares raw bytes, so a key with characters beyond ASCII must be passed as ISO 8859-1, not
// UTF-8. A key stored with an empty value returns an empty span, which differs from no result.
std::optional<std::span<const std::uint8_t>> FormatParser::FindValue(const std::vector<PairBytes>& pairs,
                                                                     std::string_view key) {
    const std::span<const std::uint8_t> wanted(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    for (const PairBytes& pair : pairs)
        if (SameBytes(pair.key, wanted)) return pair.value;
    return std::nullopt;
}

std::vector<std::shared_ptr<Interfaces::IChunk>> FormatParser::ParseChunks(std::int32_t count) {
    CheckCount(count, 1, "count");
    // The block is walked in place: each child keeps its own Content copy, nothing else is copied.
    auto chunks = GetChunks(data.subspan(currentOffset, static_cast<std::size_t>(count)));
    // The offset moves only after the whole block has parsed, so an error in a child leaves it at
    // the start of the block.
    for (const auto& chunk : chunks) currentOffset += static_cast<std::size_t>(chunk->TotalBytes());
    return chunks;
}

std::vector<std::shared_ptr<Interfaces::IChunk>>
FormatParser::GetChunks(std::span<const std::uint8_t> block) const {
    std::vector<std::shared_ptr<Interfaces::IChunk>> chunks;
    std::size_t offset = 0;
    // Each child is given the whole rest of the block, and its TotalBytes tells where the next
    // begins: in a block of 40 bytes, a first chunk of 28 puts the second at 28 with 12 left. An
    // empty block gives an empty list.
    while (offset < block.size()) {
        auto chunk = ChunkFactory::Parse(block.subspan(offset), depth + 1);
        offset += static_cast<std::size_t>(chunk->TotalBytes());
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

} // namespace Pelmaro
