#pragma once
// Inside the renderer only: the GPU copies of textures, keyed by the texture's instance id, and the
// 1x1 white texture that stands in for "no texture". A texture is sent again when its version
// changes; copies nobody drew with for a while are pruned.
//
//   glBindTexture(GL_TEXTURE_2D, textures.Id(material.mainTexture.get(), frameNumber));
#include "engine/render/gl/GlTypes.h"

#include <cstdint>
#include <unordered_map>

namespace engine {
class Texture;
}

namespace engine::detail {

struct GpuTexture {
    GlName id = 0;
    std::uint64_t version = 0;
    long lastUsed = 0;
};

class GlTextureCache {
public:
    /// Makes the white texture (once, with the context current).
    void CreateWhite();
    /// The GL texture of `texture`, sent when new or changed; the white one for null.
    GlName Id(const Texture* texture, long frameNumber);
    /// Deletes the copies not used in the last `keep` frames.
    void Prune(long frameNumber, long keep);
    /// Deletes every copy (the white texture goes with the context).
    void Release();

private:
    GlName whiteTexture = 0;
    std::unordered_map<std::int64_t, GpuTexture> textures;
};

} // namespace engine::detail
