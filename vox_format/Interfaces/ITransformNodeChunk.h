#pragma once
// A transform node (nTRN): places its one child node (a group or a shape) with the translation of
// its frames.
//
//   glm::vec3 t = transform->Frames()[0].Translation;
#include "vox_format/Frame.h"
#include "vox_format/Interfaces/INodeChunk.h"

#include <optional>

namespace Pelmaro::Interfaces {

class ITransformNodeChunk : public virtual INodeChunk {
public:
    /// The one chunk kind built with this interface (lets child queries skip other kinds).
    static constexpr ChunkType Kind = ChunkType::TransformNode;
    /// The "_name" attribute; none when absent.
    virtual const std::optional<std::string>& Name() const = 0;
    /// True exactly when "_hidden" is "1".
    virtual bool IsHidden() const = 0;
    /// The id of the node this transform places.
    virtual std::int32_t ChildNodeId() const = 0;
    /// Stored as read; unused.
    virtual std::int32_t ReservedId() const = 0;
    /// The layer the node belongs to.
    virtual std::int32_t LayerId() const = 0;
    /// The number of frames.
    virtual std::int32_t FrameCount() const = 0;
    /// The frames, in file order.
    virtual const std::vector<Frame>& Frames() const = 0;
};

} // namespace Pelmaro::Interfaces
