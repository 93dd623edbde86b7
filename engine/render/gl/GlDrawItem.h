#pragma once
// Inside the renderer only: one mesh renderer as the GL backend's passes draw it this frame.
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/gl/GlMeshCache.h"

namespace engine {
class Material;
class MeshRenderer;
} // namespace engine

namespace engine::detail {

struct DrawItem {
    const MeshRenderer* renderer;
    const Material* material;
    GpuMesh* mesh;
    const Matrix4x4* model;
    Bounds bounds;
    bool visible;
    bool castsShadow;
    bool twoSidedShadow;
};

} // namespace engine::detail
