#pragma once
// An RGBA chunk: 256 colours whose components hold the stored byte values 0..255.
//
//   glm::vec4 first = rgba->Colors()[0];
#include "vox_format/Interfaces/IChunk.h"

#include <glm/vec4.hpp>

namespace Pelmaro::Interfaces {

class IPaletteChunk : public virtual IChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::Palette;
    /// Always 256 entries, r, g, b, a in 0..255.
    virtual const std::vector<glm::vec4>& Colors() const = 0;
};

} // namespace Pelmaro::Interfaces
