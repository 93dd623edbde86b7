#pragma once
// The kinds of chunk a VOX file is made of. The values are stable: tools print them by name.
//
//   if (chunk->Type() == Pelmaro::ChunkType::Voxel) ...
#include <cstdint>
#include <string_view>

namespace Pelmaro {

enum class ChunkType : std::int32_t {
    Main = 0,
    Pack = 1,
    Size = 2,
    Voxel = 3,
    Palette = 4,
    MaterialOld = 5,
    MaterialNew = 6,
    TransformNode = 7,
    GroupNode = 8,
    ShapeNode = 9,
    Layer = 10,
    Object = 11,
    Camera = 12,
    Note = 13,
    IndexMap = 14,
};

/// The enum name of a kind ("Main", "TransformNode", ...), as chunk texts print it.
std::string_view ChunkTypeName(ChunkType chunkType);

} // namespace Pelmaro
