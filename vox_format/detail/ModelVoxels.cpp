#include "vox_format/detail/ModelVoxels.h"

#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/detail/LargeBlocks.h"

#include <string>

namespace Pelmaro::detail {

namespace {

[[noreturn]] void ThrowBadColorIndex(int colorIndex) {
    throw Exceptions::OutOfRangeException("Can not colour a voxel with colour index " +
                                          std::to_string(colorIndex) + ", because the palette has no entry " +
                                          std::to_string(colorIndex - 1) + "!");
}

// The records of one placement, laid out from the XYZI bytes (x, y, z, colour index). Kept out of
// line: inlined into its caller the loop runs short of registers and spills every value.
[[gnu::noinline]] std::vector<Voxel> LayOut(std::span<const std::uint8_t> bytes, glm::vec3 position,
                                            glm::vec3 size, std::span<const glm::vec4> colors) {
    // Scalars, not vectors, in the loop: the record stores then come straight from registers.
    const float px = position.x, py = position.y, pz = position.z;
    const float ox = size.x * -0.5f, oy = size.y * -0.5f, oz = size.z * -0.5f;
    const std::size_t count = bytes.size() / 4;
    std::vector<Voxel> voxels;
    ReserveLarge(voxels, count);
    const std::uint8_t* in = bytes.data();
    for (std::size_t i = 0; i < count; ++i, in += 4) {
        // Colour index i names palette entry i - 1; index 0 names no entry.
        const std::size_t entry = static_cast<std::size_t>(in[3]) - 1;
        if (entry >= colors.size()) ThrowBadColorIndex(in[3]); // index 0 wraps to a huge entry
        const float x = in[0], y = in[1], z = in[2];
        // Filled in place: built from vector temporaries, the record would go through the stack.
        Voxel& voxel = voxels.emplace_back();
        voxel.Position = glm::vec3(x, y, z);
        voxel.GlobalPosition = glm::vec3((px + x) + ox, (py + y) + oy, (pz + z) + oz);
        voxel.Color = colors[entry];
    }
    return voxels;
}

} // namespace

ModelVoxels::ModelVoxels(std::shared_ptr<const std::vector<Voxel>> records)
    : given(records ? std::move(records) : std::make_shared<const std::vector<Voxel>>()) {}

ModelVoxels::ModelVoxels(std::shared_ptr<const Interfaces::IVoxelChunk> stored,
                         std::shared_ptr<const Interfaces::IPalette> palette, glm::vec3 position,
                         glm::vec3 size)
    : stored(std::move(stored)), palette(std::move(palette)), position(position), size(size) {
    if (!this->stored) throw Exceptions::ArgumentNullException("stored is null!", "stored");
    if (!this->palette) throw Exceptions::ArgumentNullException("palette is null!", "palette");
}

std::size_t ModelVoxels::Count() const {
    return stored ? static_cast<std::size_t>(stored->VoxelCount()) : given->size();
}

const std::vector<Voxel>& ModelVoxels::Records() const {
    if (given) return *given;
    if (!laidOut.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(layingOut);
        if (!laidOut.load(std::memory_order_relaxed)) {
            laidOutRecords = LayOut(stored->VoxelBytes(), position, size, palette->Colors());
            laidOut.store(true, std::memory_order_release);
        }
    }
    return laidOutRecords;
}

std::optional<PackedVoxels> ModelVoxels::Packed() const {
    if (!stored) return std::nullopt;
    return PackedVoxels{stored->VoxelBytes(), palette->Colors()};
}

} // namespace Pelmaro::detail
