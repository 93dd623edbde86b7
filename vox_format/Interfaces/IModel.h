#pragma once
// One placement of a model in the file's scene: the model's size and voxels, where the scene puts
// it, and whether an earlier placement already showed the same model.
//
//   for (const Pelmaro::Voxel& voxel : model->Voxels()) grid.Set(voxel.Position, voxel.Color);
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
    /// Index of the model's SIZE and XYZI chunks.
    virtual std::int32_t Id() const = 0;
    /// True when an earlier record of the same read carried this `Id`.
    virtual bool IsCopy() const = 0;
    /// "Id: i, Name: n, Position: x, y, z, Size: x, y, z, Voxel Count: v".
    virtual std::string ToString() const = 0;
};

} // namespace Pelmaro::Interfaces
