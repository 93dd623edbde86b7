#pragma once
// One placement of a model: immutable once made. Copies share the voxel array of the model they
// copy, so placing a model many times costs one array per extraction, not per copy.
//
//   Pelmaro::Model model(0, std::nullopt, {10, 0, 10}, {4, 6, 8}, voxels, false);
//   Pelmaro::Model again = model.GetCopy();   // IsCopy() true, same voxel array
#include "vox_format/Interfaces/IModel.h"

#include <memory>

namespace Pelmaro {

class Model : public Interfaces::IModel {
public:
    /// A model record; `voxels` may be shared with other records.
    Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
          std::shared_ptr<const std::vector<Voxel>> voxels, bool isCopy);
    /// Same, taking ownership of a fresh voxel array.
    Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
          std::vector<Voxel> voxels, bool isCopy);

    const std::optional<std::string>& Name() const override { return name; }
    glm::vec3 Position() const override { return position; }
    glm::vec3 Size() const override { return size; }
    const std::vector<Voxel>& Voxels() const override { return *voxels; }
    std::int32_t Id() const override { return id; }
    bool IsCopy() const override { return isCopy; }
    std::string ToString() const override;

    /// The same model with `IsCopy` true, sharing this one's voxel array.
    Model GetCopy() const { return Model(id, name, position, size, voxels, true); }

private:
    std::int32_t id;
    std::optional<std::string> name;
    glm::vec3 position;
    glm::vec3 size;
    std::shared_ptr<const std::vector<Voxel>> voxels;
    bool isCopy;
};

} // namespace Pelmaro
