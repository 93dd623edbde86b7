/*
 * Holds what a transform node's constructor decodes from its content, and offers it read-only
 * through the interface. The base class reads the node header first, and the remaining fields
 * follow from the cursor it leaves behind. The references handed out point into the node and last
 * only as long as it does.
 */
#pragma once
// A transform node (nTRN): name, hidden flag, the node it places, layer and frames.
//
//   Pelmaro::Chunks::TransformNodeChunk node(bytes);
//   glm::vec3 t = node.Frames().empty() ? glm::vec3(0) : node.Frames()[0].Translation;
#include "vox_format/Chunks/NodeChunk.h"
#include "vox_format/Interfaces/ITransformNodeChunk.h"

namespace Pelmaro::Chunks {

class TransformNodeChunk : public NodeChunk, public virtual Interfaces::ITransformNodeChunk {
public:
    explicit TransformNodeChunk(std::span<const std::uint8_t> data, int depth = 0);

    const std::optional<std::string>& Name() const override { return name; }
    bool IsHidden() const override { return isHidden; }
    std::int32_t ChildNodeId() const override { return childNodeId; }
    std::int32_t ReservedId() const override { return reservedId; }
    std::int32_t LayerId() const override { return layerId; }
    std::int32_t FrameCount() const override { return static_cast<std::int32_t>(frames.size()); }
    const std::vector<Frame>& Frames() const override { return frames; }

protected:
    // The void pointer drops the type, so the caller must cast it back to exactly
    // ITransformNodeChunk.
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::ITransformNodeChunk*>(this) : nullptr;
    }

private:
    // Stays unset without a "_name" attribute, which differs from a name that is present but
    // empty.
    std::optional<std::string> name;
    // True only when "_hidden" is exactly "1".
    bool isHidden = false;
    std::int32_t childNodeId = 0;
    std::int32_t reservedId = 0;
    std::int32_t layerId = 0;
    std::vector<Frame> frames;
};

} // namespace Pelmaro::Chunks
