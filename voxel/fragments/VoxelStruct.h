#pragma once
// A fragment structure: a piece a destruction run cuts out of a voxel object on the fly. It moves the
// voxels into a small grid of its own, meshes it and hangs the child that shows and collides with
// it; the run places the object, gives it a rigid body and pushes it. With `useDelay` the mesh is
// taken one frame later and the piece waits hidden until its creator shows it.
//
//   auto& piece = pieceObject.AddComponent<Trelvik::VoxelStruct>();
//   piece.BuildObject(voxels, material, engine::Allocator::Persistent, false, &owner);   // meshed now
//
// Without an origin the component removes itself: the piece stays as a plain physical object that
// no reset takes back.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/jobs/NativeContainers.h"
#include "vox_format/Voxel.h"
#include "voxel/fragments/FragmentGrid.h"

#include <cstdint>
#include <memory>
#include <span>

namespace engine {
class Material;
}

namespace Trelvik {

class MeshBuilder;
class VoxelObject;

class VoxelStruct : public engine::Component {
public:
    glm::ivec3 length{0};                 ///< size of the structure's own grid
    std::unique_ptr<MeshBuilder> builder; ///< the mesh builder, only while it builds
    engine::Ref<VoxelObject> voxOrigin;   ///< the voxel object it came from; none without origin

    VoxelStruct();
    ~VoxelStruct() override;

    /// Builds the piece from `data` (positions in the origin's grid; shifted in place) with job
    /// buffers of kind `fragAllocator`: at once, or over two frames with `useDelay`.
    void BuildObject(std::span<Pelmaro::Voxel> data, std::shared_ptr<engine::Material> material,
                     engine::Allocator fragAllocator, bool useDelay, VoxelObject* origin);
    /// The two-frame build; BuildObject starts it on this component. `data` is read in the first
    /// step only, which runs at once.
    engine::Sequence BuildModel(std::span<Pelmaro::Voxel> data, std::shared_ptr<engine::Material> material,
                                engine::Allocator fragAllocator, engine::Ref<VoxelObject> origin);

    glm::vec3 GetMinV3(std::span<const Pelmaro::Voxel> array) const;
    glm::ivec3 GetLength(std::span<const Pelmaro::Voxel> array) const;
    /// Grid index of a cell of the structure's own grid.
    std::int32_t To1D(glm::ivec3 index) const;

    /// Releases a builder still held.
    void OnApplicationQuit() override;

    /// Its creator showed the piece: a delayed build still under way leaves it shown instead of
    /// hiding it when the mesh arrives (the creator would not show it a second time).
    void MarkShown() { shown = true; }

private:
    /// Shifts the voxels, fills the own grid and starts the builder on it.
    VoxelData StartBuild(std::span<Pelmaro::Voxel> data, engine::Allocator fragAllocator);
    /// Takes the builder's mesh and releases it; when the quick builder ran out of room, the same
    /// grid is built with the Safe builder instead of losing the piece. Null when both failed.
    std::shared_ptr<engine::Mesh> TakeMesh(const VoxelData& grid, engine::Allocator fragAllocator);
    /// Shows the mesh; false (object destroyed) for a missing or empty one.
    bool Finish(const FragmentGrid::Child& child, const std::shared_ptr<engine::Mesh>& mesh);
    /// Records the origin, or removes the component when there is none.
    void KeepOrigin(VoxelObject* origin);

    bool shown = false; ///< shown by its creator before the delayed build ended
};

} // namespace Trelvik
