#include "voxel/grid/VoxToVoxelData.h"

#include "engine/core/Log.h"
#include "vox_format/Exceptions/VoxException.h"
#include "voxel/grid/GridIndex.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace Trelvik {

namespace {

std::string SizeText(const glm::vec3& size) {
    auto part = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    return part(size.x) + "/" + part(size.y) + "/" + part(size.z);
}

/// Floors one size component; refuses what no grid can hold before anything is allocated.
int GridAxis(float value, const glm::vec3& size) {
    const float floored = std::floor(value);
    if (!(floored >= 0.0f) || floored > static_cast<float>(GridIndex::MaxCells)) {
        throw Pelmaro::Exceptions::ArgumentOutOfRangeException(
            "Model size " + SizeText(size) +
                " cannot be turned into a voxel grid: every axis must be between 0 and " +
                std::to_string(GridIndex::MaxCells),
            "Size");
    }
    return static_cast<int>(floored);
}

} // namespace

std::int32_t VoxToVoxelData::To1D(const glm::vec3& index, const glm::vec3& length) {
    return GridIndex::To1D(index, length);
}

VoxelData VoxToVoxelData::GenerateVoxelData(const Pelmaro::Interfaces::IModel& model,
                                            const engine::Object* context) {
    const glm::vec3 size = model.Size();
    const glm::ivec3 length(GridAxis(size.x, size), GridAxis(size.y, size), GridAxis(size.z, size));
    const std::int64_t cells = std::int64_t(length.x) * length.y * length.z;
    if (cells > GridIndex::MaxCells) {
        // Above 2^24 cells the float index form puts cells in the wrong place, and the grid would
        // take gigabytes: refuse such a model outright.
        throw Pelmaro::Exceptions::ArgumentOutOfRangeException(
            "Model size " + SizeText(size) + " has " + std::to_string(cells) + " cells, more than the " +
                std::to_string(GridIndex::MaxCells) + " a voxel grid may hold",
            "Size");
    }

    // The grid is laid out directly in its flat order; within 2^24 cells the float index form and
    // the integer one agree, so this is the same placement as filling a 3D grid and flattening it.
    const Voxel empty(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), false);
    std::vector<Voxel> blocks(static_cast<std::size_t>(cells), empty);

    const std::vector<Pelmaro::Voxel>& voxels = model.Voxels();
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        const Pelmaro::Voxel& v = voxels[i];
        const int x = GridIndex::TruncateToInt(v.Position.x);
        const int y = GridIndex::TruncateToInt(v.Position.y);
        const int z = GridIndex::TruncateToInt(v.Position.z);
        try {
            if (x < 0 || y < 0 || z < 0 || x >= length.x || y >= length.y || z >= length.z)
                throw Pelmaro::Exceptions::OutOfRangeException("Index was outside the bounds of the array.");
            blocks[static_cast<std::size_t>(To1D(glm::vec3(x, y, z), glm::vec3(length)))] =
                Voxel(v.Color, true);
        } catch (const std::exception& e) {
            engine::Log::Warning("Error sorting Voxel Array! \n Voxel: " + std::to_string(i) +
                                     ", Array Position: " + std::to_string(x) + "/" + std::to_string(y) +
                                     "/" + std::to_string(z) + e.what(),
                                 context);
            throw;
        }
    }
    return VoxelData(length, VoxelArray(std::move(blocks)));
}

} // namespace Trelvik
