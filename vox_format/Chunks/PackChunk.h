#pragma once
// A PACK chunk: the model count old files declare.
//
//   auto pack = main->GetChild<Pelmaro::Interfaces::IPackChunk>();
#include "vox_format/Chunks/Chunk.h"
#include "vox_format/Interfaces/IPackChunk.h"

namespace Pelmaro::Chunks {

class PackChunk : public Chunk, public virtual Interfaces::IPackChunk {
public:
    explicit PackChunk(std::span<const std::uint8_t> data, int depth = 0);
    std::int32_t ModelCount() const override { return modelCount; }

protected:
    void* KindInterface(ChunkType kind) override {
        return kind == Kind ? static_cast<Interfaces::IPackChunk*>(this) : nullptr;
    }

private:
    std::int32_t modelCount = 0;
};

} // namespace Pelmaro::Chunks
