#pragma once
// A collider made from a triangle mesh. Convex: a simplified hull of the mesh's vertices, cheap and
// the right choice for many small flying fragments. Non-convex: the exact triangles in a bounding
// volume tree, for static scenery and kinematic bodies; under a dynamic body it is treated as convex
// (one warning). Changing the mesh, editing the mesh in place or flipping `convex` rebuilds the shape.
// Without a mesh (or with an empty one) the collider touches nothing.
//
//   auto& collider = model.AddComponent<engine::MeshCollider>();
//   collider.cookingOptions = engine::MeshColliderCookingOptions::UseFastMidphase;
//   collider.SetConvex(true);
//   collider.SetSharedMesh(mesh);
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

class Mesh;

class MeshCollider final : public Collider {
public:
    /// The mesh the shape is built from (shared with the renderer); may be null.
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> value);
    /// Hull of the vertices instead of the exact triangles.
    bool convex() const { return isConvex; }
    void SetConvex(bool value);
    /// Kept as set (scene files and the voxel build set it); the shape does not depend on it.
    MeshColliderCookingOptions cookingOptions =
        MeshColliderCookingOptions::CookForFasterSimulation | MeshColliderCookingOptions::EnableMeshCleaning |
        MeshColliderCookingOptions::WeldColocatedVertices | MeshColliderCookingOptions::UseFastMidphase;

private:
    friend class PhysicsWorld;
    /// The mesh's change counter, 0 without a mesh.
    std::uint64_t MeshVersion() const;
    /// Copies the mesh's positions and triangle indices (empty without a mesh).
    void CopyMesh(std::vector<glm::vec3>& positions, std::vector<std::uint32_t>& indices) const;

    std::shared_ptr<Mesh> mesh;
    bool isConvex = false;
    bool warnedConvex = false; // the "treated as convex" warning is given once per collider
};

} // namespace engine
