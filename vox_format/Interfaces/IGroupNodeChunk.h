#pragma once
// A group node (nGRP): lists the transform nodes below it.
//
//   for (std::int32_t child : group->ChildrenNodes()) ...
#include "vox_format/Interfaces/INodeChunk.h"

namespace Pelmaro::Interfaces {

class IGroupNodeChunk : public virtual INodeChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::GroupNode;
    /// The number of child ids.
    virtual std::int32_t ChildrenCount() const = 0;
    /// The child node ids, in file order.
    virtual const std::vector<std::int32_t>& ChildrenNodes() const = 0;
};

} // namespace Pelmaro::Interfaces
