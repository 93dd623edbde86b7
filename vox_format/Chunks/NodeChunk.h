#pragma once
// The common part of scene-graph nodes: node id and attributes, read from the start of the content.
// The cursor over the content stays in `FormatParser`, so that each node kind reads on from where
// the node header ends.
//
//   class GroupNodeChunk : public NodeChunk { ... FormatParser.ParseInt32() ... };
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/FormatParser.h"
#include "vox_format/Interfaces/INodeChunk.h"

namespace Pelmaro::Chunks {

class NodeChunk : public Chunk, public virtual Interfaces::INodeChunk {
public:
    /// Parses the chunk and its node header.
    explicit NodeChunk(std::span<const std::uint8_t> data, int depth = 0);

    std::int32_t NodeId() const override { return nodeId; }
    const Dictionary& Attributes() const override { return attributes; }

protected:
    /// The cursor over `Content()`, just past the node header.
    ::Pelmaro::FormatParser FormatParser;

private:
    std::int32_t nodeId = 0;
    Dictionary attributes;
};

} // namespace Pelmaro::Chunks
