/*
 * Draws a batch of textured, coloured 2D triangles over a rendered frame with alpha blending.
 * CreateBuffers records the vertex layout once in a vertex array and must run first. Draw refills
 * both buffers with the whole batch, then issues one indexed draw per command in list order, so
 * later commands cover earlier ones.
 */
#include "engine/render/gl/GlOverlayPass.h"

#include "engine/render/OverlayBatch.h"

#include "engine/render/gl/GlApi.h"

#include <cstddef>
#include <cstdint>

namespace engine::detail {

void GlOverlayPass::CreateBuffers() {
    glGenVertexArrays(1, &overlayVao);
    glBindVertexArray(overlayVao);
    glGenBuffers(1, &overlayVbo);
    glGenBuffers(1, &overlayEbo);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    // The vertex array remembers this index buffer, so Draw gets it back by binding the array; the
    // vertex buffer binding is not remembered, and Draw binds it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    glBindVertexArray(0);
}

void GlOverlayPass::Draw(const OverlayBatch& overlay, const GlProgram& ui, GlTextureCache& textures,
                         long frameNumber, GlName frameBuffer, int width, int height, RenderStats& stats) {
    if (overlay.Empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui.screen, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    // Fresh storage on each call lets GL keep the old contents for draws still in flight.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay.Vertices().size() * sizeof(OverlayVertex)),
                 overlay.Vertices().data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(overlay.Indices().size() * sizeof(std::uint32_t)),
                 overlay.Indices().data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const OverlayCommand& c : overlay.Commands()) {
        glBindTexture(GL_TEXTURE_2D, textures.Id(c.texture, frameNumber));
        // firstIndex counts indices while GL wants bytes: 6 becomes byte 24.
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.firstIndex) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    // Blending goes off and the depth test on again; face culling, the framebuffer and the
    // viewport stay as set above.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace engine::detail
