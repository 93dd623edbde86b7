#pragma once
// An RGBA chunk: exactly 256 colours from the first 1024 content bytes, components 0..255.
//
//   glm::vec4 color = rgba.Colors()[colorIndex - 1];
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Interfaces/IPaletteChunk.h"

namespace Pelmaro::Chunks {

class PaletteChunk : public Chunk, public virtual Interfaces::IPaletteChunk {
public:
    /// The number of colours a palette always has.
    static constexpr std::int32_t ColorCount = 256;

    explicit PaletteChunk(std::span<const std::uint8_t> data, int depth = 0);
    const std::vector<glm::vec4>& Colors() const override { return colors; }

protected:
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::IPaletteChunk*>(this) : nullptr;
    }

private:
    std::vector<glm::vec4> colors;
};

} // namespace Pelmaro::Chunks
