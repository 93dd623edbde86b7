#pragma once
// The VOX reader's entry: reads a whole file (packed asset, plain file or bytes in memory) into a
// VoxFile with the models its scene graph places and its palette. Malformed input raises a
// Pelmaro::Exceptions error; nothing is caught on the way.
//
//   auto file = Pelmaro::Pelmaro::Read("models/tower.vox", true);     // from the packed assets
//   auto same = Pelmaro::Pelmaro::Read(bytes);                        // from memory
//   for (const auto& model : file->Models()) ...
#include "vox_format/Interfaces/IVoxFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pelmaro {

class Pelmaro {
public:
    /// Reads `filePath` from the packed assets (relative to their root) when `usePackedAssets` is
    /// true, else from the file system. A missing file raises FileNotFoundException, any other
    /// failure to get the bytes IoException (ArgumentException for a refused packed path). Only
    /// regular files are read (a pipe or a device would block or never end), and none larger
    /// than MaxFileBytes.
    static std::shared_ptr<Interfaces::IVoxFile> Read(const std::string& filePath, bool usePackedAssets);
    /// Reads a whole file already in memory.
    static std::shared_ptr<Interfaces::IVoxFile> Read(std::span<const std::uint8_t> data);
    /// The bytes of `filePath`, found as `Read(filePath, usePackedAssets)` finds them and failing
    /// with the same errors; for tools that work on the chunks alone.
    static std::vector<std::uint8_t> ReadBytes(const std::string& filePath, bool usePackedAssets);

    /// The largest VOX file read from the file system or the packed assets (256 MiB).
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{256} << 20;

    /// The message of the error a file without an RGBA chunk raises (there is no built-in palette).
    static constexpr std::string_view NoPaletteMessage =
        "Can not read the palette, because the file has no RGBA chunk!";

    /// The same two reads with a limit on the voxel records the scene may place (every placement
    /// lays out its own records of its model's voxels when asked). A file whose placements hold more than
    /// `maxPlacedVoxels` voxels together fails with InvalidDataException before they are made.
    /// The reads above use Helper::DefaultMaxPlacedVoxels (2^26).
    static std::shared_ptr<Interfaces::IVoxFile> Read(const std::string& filePath, bool usePackedAssets,
                                                      std::uint64_t maxPlacedVoxels);
    static std::shared_ptr<Interfaces::IVoxFile> Read(std::span<const std::uint8_t> data,
                                                      std::uint64_t maxPlacedVoxels);
};

} // namespace Pelmaro
