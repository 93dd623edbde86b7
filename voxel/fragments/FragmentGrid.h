#pragma once
// What both kinds of fragment object do with the voxels they are built from: shift them so their
// lowest corner is the origin, size a small grid around them, fill it, and hang the child that shows
// and collides with the mesh. VoxelFragment and VoxelStruct build on it.
//
//   Trelvik::VoxelData grid = Trelvik::FragmentGrid::Prepare(voxels, length, this);  // voxels shifted in place
//   auto child = Trelvik::FragmentGrid::CreateChild(gameObject(), material);
//   Trelvik::FragmentGrid::SetMesh(child, mesh);
#include "engine/core/Object.h"
#include "vox_format/Voxel.h"
#include "voxel/grid/VoxelData.h"

#include <memory>
#include <span>

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
class Material;
class Mesh;
class MeshCollider;
class MeshFilter;
} // namespace engine

namespace Trelvik {

class FragmentGrid {
public:
    /// The child "VoxelModel 1": its mesh holder and convex collider.
    struct Child {
        engine::MeshFilter* filter = nullptr;
        engine::MeshCollider* collider = nullptr;
    };

    /// Lowest corner of the voxels' positions (the array must not be empty).
    static glm::vec3 GetMinV3(std::span<const Pelmaro::Voxel> array);
    /// Size of the grid that holds the shifted voxels: the largest coordinate per axis, truncated,
    /// plus one, and at least 2.
    static glm::ivec3 GetLength(std::span<const Pelmaro::Voxel> array);
    /// Shifts every voxel by the lowest corner (in place: the caller sees the shifted positions),
    /// sets `length` and returns the filled grid. A voxel outside the grid is logged and left out.
    static VoxelData Prepare(std::span<Pelmaro::Voxel> data, glm::ivec3& length, const engine::Object* context);
    /// Makes "VoxelModel 1" under `owner`: at the origin, rotated -90° about x (grid z becomes up),
    /// with a mesh holder, a renderer drawing `material` and a convex mesh collider.
    static Child CreateChild(engine::GameObject& owner, std::shared_ptr<engine::Material> material);
    /// Shows `mesh` on the child and makes it the collision shape.
    static void SetMesh(const Child& child, const std::shared_ptr<engine::Mesh>& mesh);
};

} // namespace Trelvik
