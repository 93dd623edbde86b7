#pragma once
// A group node (nGRP): the ids of the transform nodes below it.
//
//   for (std::int32_t child : group.ChildrenNodes()) ...
#include "vox_format/Chunks/NodeChunk.h"
#include "vox_format/Interfaces/IGroupNodeChunk.h"

namespace Pelmaro::Chunks {

class GroupNodeChunk : public NodeChunk, public virtual Interfaces::IGroupNodeChunk {
public:
    explicit GroupNodeChunk(std::span<const std::uint8_t> data, int depth = 0);

    std::int32_t ChildrenCount() const override { return static_cast<std::int32_t>(childrenNodes.size()); }
    const std::vector<std::int32_t>& ChildrenNodes() const override { return childrenNodes; }

protected:
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::IGroupNodeChunk*>(this) : nullptr;
    }

private:
    std::vector<std::int32_t> childrenNodes;
};

} // namespace Pelmaro::Chunks
