// Kept apart from the physics world so that the mesh header is read in few places only (here, the
// shape building and the cook job).
#include "engine/physics/MeshCollider.h"

#include "engine/render/Mesh.h"

namespace engine {

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> value) {
    SetSharedMesh(std::move(value), MeshShapeCook{});
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> value, MeshShapeCook cooked) {
    mesh = std::move(value);
    cook = std::move(cooked);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool value) {
    if (isConvex == value) return;
    isConvex = value;
    ShapeChanged();
}

void MeshCollider::SetMergesFlatFaces(bool value) {
    if (mergeFlatFaces == value) return;
    mergeFlatFaces = value;
    ShapeChanged();
}

std::uint64_t MeshCollider::MeshVersion() const {
    return mesh ? mesh->Version() : 0;
}

} // namespace engine
