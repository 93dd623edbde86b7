#pragma once
// The PACK chunk of old files: how many models the file says it holds (not used for extraction).
//
//   std::int32_t count = pack->ModelCount();
#include "vox_format/Interfaces/IChunk.h"

namespace Pelmaro::Interfaces {

class IPackChunk : public virtual IChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::Pack;
    /// The stored model count.
    virtual std::int32_t ModelCount() const = 0;
};

} // namespace Pelmaro::Interfaces
