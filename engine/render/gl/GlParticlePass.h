#pragma once
// Inside the renderer only: draws every playing ParticleSystem in one instanced call each, as
// camera-facing quads (round unless textured) or small lit cubes, over the main pass.
//
//   particlePass.CreateGeometry();                       // once, with the context current
//   particlePass.Draw(world, camera, viewProj, programs.particle, textures, frameNumber, stats);
#include "engine/core/Math.h"
#include "engine/render/gl/GlPrograms.h"
#include "engine/render/gl/GlTextureCache.h"
#include "engine/render/gl/GlTypes.h"
#include "engine/render/RenderService.h"

#include <vector>

namespace engine {
class Camera;
class World;
} // namespace engine

namespace engine::detail {

class GlParticlePass {
public:
    /// The billboard quad, the cube and the per-particle instance buffer.
    void CreateGeometry();
    void Draw(World& world, const Camera& camera, const Matrix4x4& viewProj, const GlProgram& particle,
              GlTextureCache& textures, long frameNumber, RenderStats& stats);

private:
    GlName quadVao = 0, quadVbo = 0, cubeVao = 0, cubeVbo = 0, instanceVbo = 0;
    std::vector<float> instances;
};

} // namespace engine::detail
