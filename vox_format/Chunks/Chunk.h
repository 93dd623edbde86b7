#pragma once
// The common part of every chunk: header, own copy of the content bytes, and the children parsed
// from the children block. Kinds whose content we do not interpret (MAIN, MATL, LAYR, ...) are
// plain Chunks; the typed chunks derive from it and read their content after it is built.
//
//   Pelmaro::Chunks::Chunk chunk(bytes);              // parses the whole subtree
//   std::int32_t size = chunk.TotalBytes();            // 12 + N + M
#include "vox_format/Interfaces/IChunk.h"

#include <span>

namespace Pelmaro::Chunks {

class Chunk : public virtual Interfaces::IChunk {
public:
    /// Chunk nesting deeper than this is refused; real files nest two levels.
    static constexpr int MaxDepth = 256;

    /// Parses the chunk that starts at `data` (which may run on past its end) and all its
    /// children. A span without storage counts as no block at all.
    explicit Chunk(std::span<const std::uint8_t> data, int depth = 0);
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    ChunkType Type() const override { return type; }
    const std::vector<std::uint8_t>& Content() const override { return content; }
    const std::vector<std::shared_ptr<Interfaces::IChunk>>& Children() const override { return children; }
    std::int32_t TotalBytes() const override { return totalBytes; }
    std::string ToString() const override;

protected:
    ChunkType type = ChunkType::Main;
    std::vector<std::uint8_t> content;
    std::vector<std::shared_ptr<Interfaces::IChunk>> children;
    std::int32_t totalBytes = 0;
};

} // namespace Pelmaro::Chunks
