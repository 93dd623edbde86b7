#include "vox_format/ChunkTypeMapping.h"

#include "vox_format/Exceptions/VoxException.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Pelmaro {

namespace {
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

// Ids are four bytes: compared as one number each, which beats hashing a four-character string.
std::uint32_t IdNumber(std::string_view id) {
    std::uint32_t number = 0;
    std::memcpy(&number, id.data(), 4);
    return number;
}
} // namespace

std::string_view ChunkTypeName(ChunkType chunkType) {
    auto index = static_cast<std::size_t>(chunkType);
    return index < entries.size() ? entries[index].name : std::string_view("Unknown");
}

std::optional<ChunkType> ChunkTypeMapping::Find(std::span<const std::uint8_t> idBytes) {
    if (idBytes.size() < 4) return std::nullopt;
    std::uint32_t number = 0;
    std::memcpy(&number, idBytes.data(), 4);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (IdNumber(entries[i].id) == number) return static_cast<ChunkType>(i);
    return std::nullopt;
}

ChunkType ChunkTypeMapping::GetChunkId(std::string_view chunkId) {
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
    const std::uint32_t number = IdNumber(chunkId);
    for (const Entry& entry : entries)
        if (IdNumber(entry.id) == number) return true;
    return false;
}

std::string_view ChunkTypeMapping::GetChunkIdString(ChunkType chunkType) {
    auto index = static_cast<std::size_t>(chunkType);
    return index < entries.size() ? entries[index].id : std::string_view("????");
}

} // namespace Pelmaro
