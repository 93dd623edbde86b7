/*
 * Works out the world-space box of the mesh found in the sibling MeshFilter, and caches it until
 * the mesh, its version or the transform's stamp changes.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine {

Bounds TransformBounds(const Bounds& local, const Matrix4x4& matrix) {
    // The extents of an AABB carried through an affine map are |M| · extents.
    Vector3 center = Vector3(matrix * Vector4(local.center, 1.0f));
    Vector3 extents{0.0f};
    // Each matrix column is where one local axis lands, and absolute values stop opposite signs
    // cancelling: extents (1, 2, 0) turned 90 degrees about z become (2, 1, 0).
    for (int axis = 0; axis < 3; ++axis) extents += glm::abs(Vector3(matrix[axis])) * local.extents[axis];
    return {center, extents};
}

const std::shared_ptr<Mesh>* MeshRenderer::FindMesh() const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return nullptr;
    return &filter->sharedMesh;
}

Bounds MeshRenderer::bounds() const {
    const auto* mesh = FindMesh();
    const Transform& t = transform();
    if (!mesh) return {t.position(), Vector3(0.0f)};
    const Mesh& m = **mesh;
    // boundsMesh starts null, so the first call with a mesh computes the box.
    if (boundsMesh != &m || boundsVersion != m.Version() || boundsStamp != t.changeStamp()) {
        const auto& b = m.GetBounds();
        cachedBounds = TransformBounds(Bounds{b.center, b.extents}, t.localToWorldMatrix());
        boundsMesh = &m;
        boundsVersion = m.Version();
        boundsStamp = t.changeStamp();
    }
    return cachedBounds;
}

} // namespace engine
