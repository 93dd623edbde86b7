#include "vox_format/ChunkTypeMapping.h"

#include "vox_format/Exceptions/VoxException.h"

#include <array>
#include <unordered_map>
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

// Filled once on first use (thread-safe static initialisation), only read afterwards.
const std::unordered_map<std::string_view, ChunkType>& Table() {
    static const std::unordered_map<std::string_view, ChunkType> table = [] {
        std::unordered_map<std::string_view, ChunkType> map;
        for (std::size_t i = 0; i < entries.size(); ++i)
            map.emplace(entries[i].id, static_cast<ChunkType>(i));
        return map;
    }();
    return table;
}
} // namespace

std::string_view ChunkTypeName(ChunkType chunkType) {
    auto index = static_cast<std::size_t>(chunkType);
    return index < entries.size() ? entries[index].name : std::string_view("Unknown");
}

ChunkType ChunkTypeMapping::GetChunkId(std::string_view chunkId) {
    const auto& table = Table();
    if (auto found = table.find(chunkId); found != table.end()) return found->second;
    throw Exceptions::ArgumentOutOfRangeException("Could not resolve '" + std::string(chunkId) +
                                                      "' to an internal chunk type. Has the format "
                                                      "specification changed?",
                                                  "chunkType");
}

std::string_view ChunkTypeMapping::GetChunkIdString(ChunkType chunkType) {
    auto index = static_cast<std::size_t>(chunkType);
    return index < entries.size() ? entries[index].id : std::string_view("????");
}

} // namespace Pelmaro
