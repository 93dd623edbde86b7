#pragma once
// A shape node (nSHP): the model ids it shows (each model's attribute dictionary is read and
// dropped).
//
//   for (std::int32_t modelId : shape.Models()) ...
#include "vox_format/Chunks/NodeChunk.h"
#include "vox_format/Interfaces/IShapeNodeChunk.h"

namespace Pelmaro::Chunks {

class ShapeNodeChunk : public NodeChunk, public virtual Interfaces::IShapeNodeChunk {
public:
    explicit ShapeNodeChunk(std::span<const std::uint8_t> data, int depth = 0);

    std::int32_t ModelCount() const override { return static_cast<std::int32_t>(models.size()); }
    const std::vector<std::int32_t>& Models() const override { return models; }

protected:
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::IShapeNodeChunk*>(this) : nullptr;
    }

private:
    std::vector<std::int32_t> models;
};

} // namespace Pelmaro::Chunks
