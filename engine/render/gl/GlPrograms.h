#pragma once
// Inside the renderer only: the GL backend's shader programs (lit, unlit, shadow, particle and
// overlay) and the uniform locations the passes set. Shaders are written once and compiled as
// GLSL 330 core on desktop GL and 300 es on GLES.
//
//   GlPrograms programs;
//   if (!programs.Compile(gl::IsDesktopGl(), error)) return false;
//   glUseProgram(programs.lit.id);
#include "engine/render/gl/GlTypes.h"

#include <string>

namespace engine::detail {

/// A linked program and its uniform locations (-1 for those it does not use).
struct GlProgram {
    GlName id = 0;
    GlLocation model = -1, normalMat = -1, viewProj = -1, lightViewProj = -1, color = -1, useVertexColor = -1;
    GlLocation lightDir = -1, lightColor = -1, ambient = -1, shadowMode = -1, shadowStrength = -1;
    GlLocation shadowTexel = -1, shadowMap = -1, texture = -1, screen = -1, camRight = -1, camUp = -1;
    GlLocation billboard = -1, round = -1;
    GlLocation posOffset = -1, packedVertex = -1, alphaScale = -1; ///< the mesh's vertex layout (GlMeshCache)
    /// The layout uniforms as last set, so that a run of meshes of one layout sets them once.
    mutable bool layoutSet = false;
    mutable bool layoutPacked = false;
    mutable float layoutOffset[3] = {};
    mutable float layoutAlphaScale = 1.0f;
};

struct GlPrograms {
    GlProgram lit, unlit, shadow, particle, ui;

    /// Compiles and links every program with the current context; false with `error` saying which
    /// stage failed and the driver's log.
    bool Compile(bool desktopGl, std::string& error);
};

} // namespace engine::detail
