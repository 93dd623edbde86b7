#pragma once
// The table from four-character chunk ids ("MAIN", "XYZI", ...) to chunk kinds. Ids are matched
// exactly (case matters); anything else is not a chunk we know.
//
//   Pelmaro::ChunkType type = Pelmaro::ChunkTypeMapping::GetChunkId("nTRN"); // TransformNode
#include "vox_format/ChunkType.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Pelmaro {

class ChunkTypeMapping {
public:
    /// The kind of an id; throws ArgumentOutOfRangeException (parameter "chunkType") for unknown ids.
    static ChunkType GetChunkId(std::string_view chunkId);
    /// The kind of the four id bytes at the start of `idBytes`, or none for an id the table does not
    /// hold (or fewer than four bytes); no text is made on the way.
    static std::optional<ChunkType> Find(std::span<const std::uint8_t> idBytes);
    /// True when the id is one of the table's (the same exact match as GetChunkId, without throwing).
    static bool IsKnown(std::string_view chunkId);
    /// The four-character id of a kind ("MAIN" for Main).
    static std::string_view GetChunkIdString(ChunkType chunkType);
};

} // namespace Pelmaro
