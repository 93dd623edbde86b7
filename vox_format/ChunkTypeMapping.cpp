/*
 * Translates between chunk kinds, their four-character ids and their printed names, all from one
 * table whose row number is the enum value. Lookups by id compare a 32-bit number per row,
 * computed at compile time; lookups by kind index the table directly. The string lookups go
 * through the same byte search, so they agree on what is known.
 */
#include "vox_format/ChunkTypeMapping.h"

#include "vox_format/Exceptions/VoxException.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Pelmaro {

namespace {
// Rows must stay in the order of the ChunkType values: the row index is cast to the enum and back
// without any other check.
struct Entry {
    std::string_view id;
    std::string_view name;
};

// Indexed by the enum value.
constexpr std::array<Entry, 15> entries{{
    {"MAIN", "Main"},
    {"PACK", "Pack"},
    {"SIZE", "Size"},
    {"XYZI", "Voxel"},
    {"RGBA", "Palette"},
    {"MATT", "MaterialOld"},
    {"MATL", "MaterialNew"},
    {"nTRN", "TransformNode"},
    {"nGRP", "GroupNode"},
    {"nSHP", "ShapeNode"},
    {"LAYR", "Layer"},
    {"rOBJ", "Object"},
    {"rCAM", "Camera"},
    {"NOTE", "Note"},
    {"IMAP", "IndexMap"},
}};

// Ids are four bytes: compared as one number each (the first byte lowest), which beats hashing a
// four-character string.
constexpr std::uint32_t IdNumber(std::string_view id) {
    // Needs at least four characters. "MAIN" (4D 41 49 4E) gives 0x4E49414D. The unsigned char
    // casts keep a byte above 7F from being sign-extended over the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

constexpr std::array<std::uint32_t, entries.size()> idNumbers = [] {
    std::array<std::uint32_t, entries.size()> numbers{};
    for (std::size_t i = 0; i < entries.size(); ++i) numbers[i] = IdNumber(entries[i].id);
    return numbers;
}();
} // namespace

std::string_view ChunkTypeName(ChunkType chunkType) {
    // A negative value turns into a huge index here, so the single upper bound check covers both
    // ends.
    auto index = static_cast<std::size_t>(chunkType);
    return index < entries.size() ? entries[index].name : std::string_view("Unknown");
}

// Looks only at the first four bytes, so the span may run on past the id. Builds its number in the
// same byte order as IdNumber; the two must change together. The bytes of "XYZI" match row 3,
// which is ChunkType::Voxel.
std::optional<ChunkType> ChunkTypeMapping::Find(std::span<const std::uint8_t> idBytes) {
    if (idBytes.size() < 4) return std::nullopt;
    const std::uint32_t number =
        static_cast<std::uint32_t>(idBytes[0]) | static_cast<std::uint32_t>(idBytes[1]) << 8 |
        static_cast<std::uint32_t>(idBytes[2]) << 16 | static_cast<std::uint32_t>(idBytes[3]) << 24;
    for (std::size_t i = 0; i < idNumbers.size(); ++i)
        if (idNumbers[i] == number) return static_cast<ChunkType>(i);
    return std::nullopt;
}

ChunkType ChunkTypeMapping::GetChunkId(std::string_view chunkId) {
    // Find ignores whatever follows the fourth byte, so this length test is what rejects a text
    // such as "MAINX".
    if (chunkId.size() == 4)
        if (auto known = Find(std::span(reinterpret_cast<const std::uint8_t*>(chunkId.data()), 4)))
            return *known;
    throw Exceptions::ArgumentOutOfRangeException("Could not resolve '" + std::string(chunkId) +
                                                      "' to an internal chunk type. Has the format "
                                                      "specification changed?",
                                                  "chunkType");
}

bool ChunkTypeMapping::IsKnown(std::string_view chunkId) {
    if (chunkId.size() != 4) return false;
    return Find(std::span(reinterpret_cast<const std::uint8_t*>(chunkId.data()), 4)).has_value();
}

std::string_view ChunkTypeMapping::GetChunkIdString(ChunkType chunkType) {
    auto index = static_cast<std::size_t>(chunkType);
    return index < entries.size() ? entries[index].id : std::string_view("????");
}

} // namespace Pelmaro
