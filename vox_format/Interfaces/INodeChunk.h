#pragma once
// A node of the file's scene graph (transform, group or shape): its id and its attributes.
//
//   std::int32_t id = node->NodeId();
#include "vox_format/Dictionary.h"
#include "vox_format/Interfaces/IChunk.h"

namespace Pelmaro::Interfaces {

class INodeChunk : public virtual IChunk {
public:
    /// The node's id, unique across all nodes of a file.
    virtual std::int32_t NodeId() const = 0;
    /// The node attributes, as stored.
    virtual const Dictionary& Attributes() const = 0;
};

} // namespace Pelmaro::Interfaces
