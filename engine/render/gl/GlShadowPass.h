#pragma once
// Inside the renderer only: the shadow map of the main light, the orthographic light box fitted
// around the casters the camera can see the shadows of, and the depth pass that fills the map.
//
//   Matrix4x4 lightViewProj(1.0f);
//   if (GlShadowPass::FitLightBox(camera, dir, casterMin, casterMax, lightViewProj))
//       shadowPass.Draw(drawItems, programs.shadow, lightViewProj, mapSize, stats);
#include "engine/core/Math.h"
#include "engine/render/gl/GlDrawItem.h"
#include "engine/render/gl/GlPrograms.h"
#include "engine/render/gl/GlTypes.h"
#include "engine/render/RenderService.h"

#include <cstdint>
#include <vector>

namespace engine {
class Camera;
}

namespace engine::detail {

class GlShadowPass {
public:
    /// True once the map exists (it is made once and kept across resizes).
    bool HasMap() const { return shadowTexture != 0; }
    /// Makes the depth texture of `size` x `size` and its frame buffer; false when incomplete.
    bool CreateMap(int size);
    /// The depth texture, for the lit pass to sample.
    GlName MapTexture() const { return shadowTexture; }

    /// The view-projection of a light shining along `dir` (normalised) for an orthographic box around
    /// the casters (`casterMin`..`casterMax`), seen from the light, where they overlap what the camera
    /// sees (its whole frustum, however far the casters are); false when they do not overlap it (no
    /// shadow is drawn then).
    static bool FitLightBox(const Camera& camera, const Vector3& dir, const Vector3& casterMin,
                            const Vector3& casterMax, Matrix4x4& lightViewProj);
    /// Draws the depth of every shadow caster into the map (`size` as made). When neither the light
    /// box nor any caster (its mesh, place or faces) changed since the last draw, the map already
    /// holds this frame's depth and is kept (`stats.shadowMapReused`).
    void Draw(const std::vector<DrawItem>& drawItems, const GlProgram& shadow, const Matrix4x4& lightViewProj,
              int size, RenderStats& stats);

private:
    /// Writes what the map's depth depends on into `drawnKey`'s twin; true when it matches the last.
    bool SameAsLastDraw(const std::vector<DrawItem>& drawItems, const Matrix4x4& lightViewProj, int size);

    GlName shadowBuffer = 0, shadowTexture = 0;
    std::vector<std::uint64_t> drawnKey, frameKey; ///< what the map shows; the frame's, to compare
};

} // namespace engine::detail
