#pragma once
// Inside the renderer only: draws the frame's overlay batch (canvas UI, text, GUI labels) over the
// finished scene from one streaming vertex and index buffer, one draw call per texture run.
//
//   overlayPass.CreateBuffers();                         // once, with the context current
//   overlayPass.Draw(overlay, programs.ui, textures, frameNumber, frameBuffer, width, height, stats);
#include "engine/render/gl/GlPrograms.h"
#include "engine/render/gl/GlTextureCache.h"
#include "engine/render/gl/GlTypes.h"
#include "engine/render/RenderService.h"

namespace engine {
class OverlayBatch;
}

namespace engine::detail {

class GlOverlayPass {
public:
    void CreateBuffers();
    /// Draws `overlay` into `frameBuffer` (`width` x `height` pixels); nothing when it is empty.
    void Draw(const OverlayBatch& overlay, const GlProgram& ui, GlTextureCache& textures, long frameNumber,
              GlName frameBuffer, int width, int height, RenderStats& stats);

private:
    GlName overlayVao = 0, overlayVbo = 0, overlayEbo = 0;
};

} // namespace engine::detail
