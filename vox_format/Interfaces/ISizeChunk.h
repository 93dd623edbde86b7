#pragma once
// A SIZE chunk: the extents of one model in voxels, file axes.
//
//   glm::vec3 extents = size->Size();
#include "vox_format/Interfaces/IChunk.h"

#include <glm/vec3.hpp>

namespace Pelmaro::Interfaces {

class ISizeChunk : public virtual IChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::Size;
    /// x, y, z extents.
    virtual glm::vec3 Size() const = 0;
};

} // namespace Pelmaro::Interfaces
