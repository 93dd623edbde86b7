/*
 * Builds model records that reach their voxels through one shared ModelVoxels object, which
 * supplies the records, the packed bytes and the count. The constructors differ in what that
 * object wraps: a finished voxel array, or an XYZI chunk with its palette.
 */
#include "vox_format/Model.h"

#include "vox_format/detail/ModelVoxels.h"
#include "vox_format/detail/Text.h"

namespace Pelmaro {

Model::Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
             std::shared_ptr<const std::vector<Voxel>> voxels, bool isCopy)
    : id(id), name(std::move(name)), position(position), size(size),
      voxels(std::make_shared<const detail::ModelVoxels>(std::move(voxels))), isCopy(isCopy) {}

Model::Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
             std::vector<Voxel> voxels, bool isCopy)
    : Model(id, std::move(name), position, size,
            std::make_shared<const std::vector<Voxel>>(std::move(voxels)), isCopy) {}

// ModelVoxels gets position and size as well, because the stored bytes hold just a cell and a
// colour index per voxel, nothing about the placement.
Model::Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
             std::shared_ptr<const Interfaces::IVoxelChunk> stored,
             std::shared_ptr<const Interfaces::IPalette> palette, bool isCopy)
    : id(id), name(std::move(name)), position(position), size(size),
      voxels(
          std::make_shared<const detail::ModelVoxels>(std::move(stored), std::move(palette), position, size)),
      isCopy(isCopy) {}

// Delegating to the implicit copy constructor copies the pointer to ModelVoxels, not the voxels;
// the flag is then overwritten whatever the source held.
Model::Model(const Model& model, bool isCopy) : Model(model) {
    this->isCopy = isCopy;
}

const std::vector<Voxel>& Model::Voxels() const {
    return voxels->Records();
}

std::optional<PackedVoxels> Model::Packed() const {
    return voxels->Packed();
}

std::size_t Model::VoxelCount() const {
    return voxels->Count();
}

std::string Model::ToString() const {
    // A missing name prints as empty text. Taking the count from ModelVoxels avoids laying out
    // records just to print.
    return "Id: " + std::to_string(id) + ", Name: " + name.value_or("") +
           ", Position: " + detail::Text(position) + ", Size: " + detail::Text(size) +
           ", Voxel Count: " + std::to_string(voxels->Count());
}

} // namespace Pelmaro
