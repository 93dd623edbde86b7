#pragma once
// One placement of a model in the file's scene: the model's size and voxels, where the scene puts
// it, and whether an earlier placement already showed the same model.
//
//   for (const Pelmaro::Voxel& voxel : model->Voxels()) grid.Set(voxel.Position, voxel.Color);
//   if (auto packed = model->Packed()) ...   // the file's own 4-byte voxels, no records made
#include "vox_format/PackedVoxels.h"
#include "vox_format/Voxel.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelmaro::Interfaces {

class IModel {
public:
    virtual ~IModel() = default;
    /// The "_name" of the transform node that places the model; none when absent.
    virtual const std::optional<std::string>& Name() const = 0;
    /// The placement's global translation.
    virtual glm::vec3 Position() const = 0;
    /// Extents in voxels, file axes.
    virtual glm::vec3 Size() const = 0;
    /// The voxels, in XYZI order.
    virtual const std::vector<Voxel>& Voxels() const = 0;
    /// The voxels as the file stores them (4 bytes each) with the palette their indices name, for
    /// a model read from a file; none for a model made from records. Reading these makes no records.
    virtual std::optional<PackedVoxels> Packed() const { return std::nullopt; }
    /// Number of voxels (the size of Voxels(), without making records).
    virtual std::size_t VoxelCount() const { return Voxels().size(); }
    /// Index of the model's SIZE and XYZI chunks.
    virtual std::int32_t Id() const = 0;
    /// True when an earlier record of the same read carried this `Id`.
    virtual bool IsCopy() const = 0;
    /// "Id: i, Name: n, Position: x, y, z, Size: x, y, z, Voxel Count: v".
    virtual std::string ToString() const = 0;
};

} // namespace Pelmaro::Interfaces
