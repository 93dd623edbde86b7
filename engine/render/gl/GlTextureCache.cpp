/*
 * Keeps one GL copy of each texture drawn with, sent on first use and again when its version
 * changes. Id stamps the copy with the frame number and Prune compares against that stamp, so both
 * need the same frame counter. CreateWhite has to run before Id can answer null with a real
 * texture.
 */
#include "engine/render/gl/GlTextureCache.h"

#include "engine/render/Texture.h"

#include "engine/render/gl/GlApi.h"

namespace engine::detail {

void GlTextureCache::CreateWhite() {
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlName GlTextureCache::Id(const Texture* texture, long frameNumber) {
    if (!texture) return whiteTexture;
    GpuTexture& g = textures[texture->GetInstanceID()];
    g.lastUsed = frameNumber;
    // A fresh entry has id 0 and version 0, so the id test keeps a texture whose own version is 0
    // from passing as already sent.
    if (g.id && g.version == texture->Version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->Pixels().data());
    // Only level 0 is sent, so the filter must be one without mipmaps; GL's default would leave
    // larger textures incomplete.
    GLint filter = texture->smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.version = texture->Version();
    return g.id;
}

void GlTextureCache::Prune(long frameNumber, long keep) {
    for (auto it = textures.begin(); it != textures.end();) {
        // With `keep` 60, a copy last used in frame 100 survives frame 160 and goes in frame 161.
        if (frameNumber - it->second.lastUsed > keep) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlTextureCache::Release() {
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
}

} // namespace engine::detail
