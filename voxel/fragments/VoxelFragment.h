#pragma once
// A prepared fragment: a piece of a voxel object carved out when the model is built, meshed at once
// and kept hidden until a hit releases it (the owner clears the cells listed in `fragment`,
// activates the piece, detaches it and pushes it). A reset hides it again where it was built.
//
//   auto& piece = pieceObject.AddComponent<Trelvik::VoxelFragment>();
//   piece.BuildObject(voxels, cellIndices, material, &owner);   // inactive, startPosition recorded
//   ...
//   piece.ResetFrag();                                         // back at startPosition, unrotated, hidden
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "vox_format/Voxel.h"
#include "voxel/fragments/FragmentGrid.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class Material;
}

namespace Trelvik {

class MeshBuilderSafe;
class VoxelObject;

class VoxelFragment : public engine::Component {
public:
    VoxelFragment();
    ~VoxelFragment() override;

    glm::ivec3 length{0};                     ///< size of the fragment's own grid
    glm::vec3 startPosition{0.0f};            ///< world position at the end of the build
    std::unique_ptr<MeshBuilderSafe> builder; ///< the mesh builder, only while it builds
    engine::Ref<VoxelObject> voxOrigin;       ///< the voxel object the fragment belongs to
    std::vector<std::int32_t> fragment;       ///< the owner's cell indices the fragment covers

    /// Builds the piece from `data` (positions in the owner's grid; shifted in place), meshing it at
    /// once, and leaves the object inactive. `_frag` lists the owner's cells it covers.
    void BuildObject(std::span<Pelmaro::Voxel> data, std::vector<std::int32_t> _frag,
                     std::shared_ptr<engine::Material> material, VoxelObject* origin);
    /// BuildObject in two halves, so that a creator making many pieces can have their meshes built
    /// on the workers side by side: StartBuild starts the mesh job and makes the child, FinishBuild
    /// takes the mesh (waiting for the job) and ends as BuildObject does. Call both in the same frame.
    void StartBuild(std::span<Pelmaro::Voxel> data, std::vector<std::int32_t> _frag,
                    std::shared_ptr<engine::Material> material);
    void FinishBuild(VoxelObject* origin);
    /// Puts the object back at `startPosition`, unrotated, and hides it.
    void ResetFrag();

    glm::vec3 GetMinV3(std::span<const Pelmaro::Voxel> array) const;
    glm::ivec3 GetLength(std::span<const Pelmaro::Voxel> array) const;
    /// Grid index of a cell of the fragment's own grid.
    std::int32_t To1D(glm::ivec3 index) const;

    /// Releases a builder still held.
    void OnApplicationQuit() override;

private:
    FragmentGrid::Child child; ///< the mesh child, between StartBuild and FinishBuild
};

} // namespace Trelvik
