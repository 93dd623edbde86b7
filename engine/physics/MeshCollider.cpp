// Kept apart from the physics world so that the mesh header is read in one place only.
#include "engine/physics/MeshCollider.h"

#include "engine/render/Mesh.h"

namespace engine {

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> value) {
    mesh = std::move(value);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool value) {
    if (isConvex == value) return;
    isConvex = value;
    ShapeChanged();
}

std::uint64_t MeshCollider::MeshVersion() const {
    return mesh ? mesh->Version() : 0;
}

void MeshCollider::CopyMesh(std::vector<glm::vec3>& positions, std::vector<std::uint32_t>& indices) const {
    positions.clear();
    indices.clear();
    if (!mesh) return;
    positions = mesh->Vertices();
    indices = mesh->Indices();
}

} // namespace engine
