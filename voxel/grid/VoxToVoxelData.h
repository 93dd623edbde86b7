#pragma once
// Turns one model from the VOX reader into a dense grid: every cell of the model's box becomes a Voxel,
// solid where the file has a voxel (its palette colour scaled to 0..1, alpha 255) and empty elsewhere.
// The grid keeps the file's axes. A model read from a file is converted straight from the file's own
// 4-byte voxels (IModel::Packed), so no Voxel record is made for it; a model made of records is
// converted from those.
//
//   Trelvik::VoxelData grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file.Models[0]);
//
// Failures throw (the voxel object's build stops there): a voxel outside the model's box logs a warning
// naming it and rethrows Pelmaro::Exceptions::OutOfRangeException; a size with a negative axis or more
// than 2^24 cells throws Pelmaro::Exceptions::ArgumentOutOfRangeException before anything is allocated.
#include "engine/core/Object.h"
#include "vox_format/Interfaces/IModel.h"
#include "voxel/grid/VoxelData.h"

#include <cstdint>

#include <glm/vec3.hpp>

namespace Trelvik {

class VoxToVoxelData {
public:
    /// The grid of `model` (reads only its Size and each voxel's position and colour, from the
    /// file's bytes where the model has them). `context` is named on the warning line.
    static VoxelData GenerateVoxelData(const Pelmaro::Interfaces::IModel& model,
                                       const engine::Object* context = nullptr);

private:
    /// Float form of the grid index mapping, as the layout uses it.
    static std::int32_t To1D(const glm::vec3& index, const glm::vec3& length);
};

} // namespace Trelvik
