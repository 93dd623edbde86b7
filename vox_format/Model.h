#pragma once
// One placement of a model: immutable once made. Copies share the voxels of the model they copy.
// A model read from a file keeps its voxels as the file stores them (4 bytes each, see Packed) and
// lays out its Voxel records only when they are first asked for, so reading a big model costs no
// record per voxel unless someone wants records.
//
//   Pelmaro::Model model(0, std::nullopt, {10, 0, 10}, {4, 6, 8}, voxels, false);
//   Pelmaro::Model again = model.GetCopy();   // IsCopy() true, same voxel array
#include "vox_format/Interfaces/IModel.h"
#include "vox_format/Interfaces/IPalette.h"
#include "vox_format/Interfaces/IVoxelChunk.h"

#include <memory>

namespace Pelmaro {

namespace detail {
class ModelVoxels;
}

class Model : public Interfaces::IModel {
public:
    /// A model record; `voxels` may be shared with other records.
    Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
          std::shared_ptr<const std::vector<Voxel>> voxels, bool isCopy);
    /// Same, taking ownership of a fresh voxel array.
    Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
          std::vector<Voxel> voxels, bool isCopy);
    /// A model over the voxels of the XYZI chunk `stored`, coloured by `palette` (both kept alive
    /// by the model). Every colour index of `stored` must name an entry of `palette`.
    Model(std::int32_t id, std::optional<std::string> name, glm::vec3 position, glm::vec3 size,
          std::shared_ptr<const Interfaces::IVoxelChunk> stored,
          std::shared_ptr<const Interfaces::IPalette> palette, bool isCopy);

    const std::optional<std::string>& Name() const override { return name; }
    glm::vec3 Position() const override { return position; }
    glm::vec3 Size() const override { return size; }
    /// The records; for a model over a chunk, laid out on first use (safe from several threads).
    const std::vector<Voxel>& Voxels() const override;
    std::optional<PackedVoxels> Packed() const override;
    std::size_t VoxelCount() const override;
    std::int32_t Id() const override { return id; }
    bool IsCopy() const override { return isCopy; }
    std::string ToString() const override;

    /// The same model with `IsCopy` true, sharing this one's voxels.
    Model GetCopy() const { return Model(*this, true); }

private:
    Model(const Model& model, bool isCopy);

    std::int32_t id;
    std::optional<std::string> name;
    glm::vec3 position;
    glm::vec3 size;
    std::shared_ptr<const detail::ModelVoxels> voxels;
    bool isCopy;
};

} // namespace Pelmaro
