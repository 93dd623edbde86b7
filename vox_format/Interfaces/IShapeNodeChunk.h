#pragma once
// A shape node (nSHP): names the models (indices into the SIZE/XYZI chunks) it shows.
//
//   for (std::int32_t modelId : shape->Models()) ...
#include "vox_format/Interfaces/INodeChunk.h"

namespace Pelmaro::Interfaces {

class IShapeNodeChunk : public virtual INodeChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::ShapeNode;
    /// The number of model ids.
    virtual std::int32_t ModelCount() const = 0;
    /// The model ids, in file order.
    virtual const std::vector<std::int32_t>& Models() const = 0;
};

} // namespace Pelmaro::Interfaces
