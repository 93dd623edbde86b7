#pragma once
// A collider made from a triangle mesh. Convex: a simplified hull of the mesh's vertices, cheap and
// the right choice for many small flying fragments. Non-convex: the mesh's surface as triangles in a
// bounding volume tree (its flat rectangles merged into fewer, larger ones: the same surface), for
// static scenery and kinematic bodies; under a dynamic body it is treated as convex
// (one warning). Changing the mesh, editing the mesh in place or flipping `convex` rebuilds the shape
// at the next physics sync, on the main thread; a big mesh can have its shape cooked on a worker job
// first (CookShape) and handed over with the mesh, which leaves the sync only the swap.
// Without a mesh (or with an empty one) the collider touches nothing.
//
//   auto& collider = model.AddComponent<engine::MeshCollider>();
//   collider.cookingOptions = engine::MeshColliderCookingOptions::UseFastMidphase;
//   collider.SetConvex(true);
//   collider.SetSharedMesh(mesh);
//
//   auto cook = collider.CookShape(rebuilt);                     // on a worker
//   while (!cook.IsCompleted()) co_await engine::NextFrame();
//   collider.SetSharedMesh(rebuilt, std::move(cook));            // the sync only swaps it in
#include "engine/physics/Collider.h"
#include "engine/physics/MeshShapeCook.h"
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
    /// Sets the mesh with its shape cooked by CookShape: the next physics sync takes the cooked shape
    /// (waiting for its job only when it has not ended yet) instead of building one. A cook that no
    /// longer fits the collider then is dropped and the shape built as by SetSharedMesh(value).
    void SetSharedMesh(std::shared_ptr<Mesh> value, MeshShapeCook cooked);
    /// Starts cooking this collider's shape for `value` on a worker job, for the collider's current
    /// scale and kind (hull when convex or under a non-kinematic body). Changes nothing yet.
    MeshShapeCook CookShape(std::shared_ptr<const Mesh> value) const;
    /// Hull of the vertices instead of the exact triangles.
    bool convex() const { return isConvex; }
    void SetConvex(bool value);
    /// Non-convex shape only: the mesh's axis-aligned rectangles are merged plane by plane into as
    /// few as cover the same surface before the tree is built (a voxel level's collider has a few
    /// times fewer triangles and builds that much faster). Off: the mesh's own triangles. On by default.
    bool mergesFlatFaces() const { return mergeFlatFaces; }
    void SetMergesFlatFaces(bool value);
    /// Kept as set (scene files and the voxel build set it); the shape does not depend on it.
    MeshColliderCookingOptions cookingOptions =
        MeshColliderCookingOptions::CookForFasterSimulation | MeshColliderCookingOptions::EnableMeshCleaning |
        MeshColliderCookingOptions::WeldColocatedVertices | MeshColliderCookingOptions::UseFastMidphase;

private:
    friend class PhysicsWorld;
    /// The mesh's change counter, 0 without a mesh.
    std::uint64_t MeshVersion() const;

    std::shared_ptr<Mesh> mesh;
    MeshShapeCook cook; // handed over with the mesh, taken by the next shape build
    bool isConvex = false;
    bool mergeFlatFaces = true;
    bool warnedConvex = false; // the "treated as convex" warning is given once per collider
};

} // namespace engine
