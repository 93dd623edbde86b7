#pragma once
// A SIZE chunk: one model's extents (the first 12 content bytes; any more are ignored).
//
//   glm::vec3 extents = sizeChunk.Size();
//   sizeChunk.ToString(); // "Id: Size, Content Length: 12, Children Length: 0, 4, 6, 8"
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Interfaces/ISizeChunk.h"

namespace Pelmaro::Chunks {

class SizeChunk : public Chunk, public virtual Interfaces::ISizeChunk {
public:
    explicit SizeChunk(std::span<const std::uint8_t> data, int depth = 0);
    glm::vec3 Size() const override { return size; }
    std::string ToString() const override;

protected:
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::ISizeChunk*>(this) : nullptr;
    }

private:
    glm::vec3 size{0.0f};
};

} // namespace Pelmaro::Chunks
