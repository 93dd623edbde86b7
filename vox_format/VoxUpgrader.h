#pragma once
// Turns a VOX file saved by an older editor into one the game builds. Such files hold their models
// (SIZE and XYZI chunks) but no scene graph, so the reader places none of them, and some carry no
// RGBA palette, so the reader refuses them. The upgrade reads the chunks alone (no model
// extraction), keeps every model with its voxels and colours, adds a scene graph that places each
// model once, adds the format's default palette when the file has none, and copies every other
// chunk (materials, layers, notes) as it is. A file that already has a scene graph and a palette is
// left alone unless forced.
//
//   auto result = Pelmaro::VoxUpgrader::Upgrade(bytes, {.spread = true});
//   if (result.changed) engine::AtomicFile::Write(out, result.bytes);
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Pelmaro {

class VoxUpgrader {
public:
    /// Gap, in cells, between neighbouring models laid side by side.
    static constexpr int SpreadGap = 2;

    struct Options {
        /// Lay the models side by side along x, SpreadGap cells apart (the first at the origin), as
        /// files whose models are animation frames want; otherwise every model sits at the origin.
        bool spread = false;
        /// Rebuild the scene graph of a file that already has one (its placements are dropped).
        bool force = false;
    };

    /// What an upgrade found and did.
    struct Result {
        /// False when the file already has a scene graph and a palette (and force was off): nothing
        /// to write, and `bytes` is empty.
        bool changed = false;
        std::size_t modelCount = 0;      ///< SIZE/XYZI pairs in the file
        std::size_t voxelCount = 0;      ///< voxels of all models
        bool addedSceneGraph = false;    ///< the file had none
        bool replacedSceneGraph = false; ///< forced: the file's own scene graph was dropped
        bool addedPalette = false;       ///< the file had no RGBA chunk: the default palette was added
        std::size_t copiedChunks = 0;    ///< chunks copied as they are
        std::vector<std::uint8_t> bytes; ///< the upgraded file
    };

    /// Upgrades a whole file held in memory. Malformed input raises the reader's errors (the file
    /// is not changed by that); a file without models, or whose SIZE and XYZI chunks do not pair
    /// up, raises InvalidDataException. The upgraded bytes are read back with the reader before
    /// they are returned, so a result is always a file the game reads.
    static Result Upgrade(std::span<const std::uint8_t> file, const Options& options);
};

} // namespace Pelmaro
