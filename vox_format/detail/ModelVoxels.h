#pragma once
// The voxels behind a Model: either records given to it, or the XYZI bytes of the file it was
// read from together with its palette and placement. Records of a read model are laid out only
// when someone first asks for them (the grid conversion never does), and then once for the model
// and every copy of it that shares this store.
//
//   auto store = std::make_shared<const ModelVoxels>(chunk, palette, position, size);
//   store->Count();       // from the chunk, no records made
//   store->Records();     // laid out now, kept from here on
#include "vox_format/Interfaces/IPalette.h"
#include "vox_format/Interfaces/IVoxelChunk.h"
#include "vox_format/PackedVoxels.h"
#include "vox_format/Voxel.h"

#include <glm/vec3.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Pelmaro::detail {

class ModelVoxels {
public:
    /// A store over records made elsewhere.
    explicit ModelVoxels(std::shared_ptr<const std::vector<Voxel>> records);
    /// A store over the voxels of `stored`, coloured by `palette` and placed at `position` in a
    /// model of `size` (for GlobalPosition). Every colour index of `stored` must name an entry
    /// of `palette`; the read checks that before it makes a model.
    ModelVoxels(std::shared_ptr<const Interfaces::IVoxelChunk> stored,
                std::shared_ptr<const Interfaces::IPalette> palette, glm::vec3 position, glm::vec3 size);
    ModelVoxels(const ModelVoxels&) = delete;
    ModelVoxels& operator=(const ModelVoxels&) = delete;

    /// Number of voxels.
    std::size_t Count() const;
    /// The records, laid out on first use (safe to call from several threads).
    const std::vector<Voxel>& Records() const;
    /// The stored bytes and palette; none for a store over records.
    std::optional<PackedVoxels> Packed() const;

private:
    std::shared_ptr<const Interfaces::IVoxelChunk> stored;
    std::shared_ptr<const Interfaces::IPalette> palette;
    glm::vec3 position{0.0f};
    glm::vec3 size{0.0f};
    /// Records given to the store; null for a store over a chunk.
    std::shared_ptr<const std::vector<Voxel>> given;
    // Made once under the lock, then read without it (std::call_once costs a system call each time
    // here, more than laying out a small model's records).
    mutable std::atomic<bool> laidOut{false};
    mutable std::mutex layingOut;
    mutable std::vector<Voxel> laidOutRecords;
};

} // namespace Pelmaro::detail
