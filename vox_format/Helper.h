#pragma once
// The model extraction that turns a chunk tree into model records, and a byte-to-character helper.
//
//   auto models = Pelmaro::Helper::ExtractModels(*mainChunk, palette);   // one record per placement
#include "vox_format/Interfaces/IChunk.h"
#include "vox_format/Interfaces/IModel.h"
#include "vox_format/Interfaces/IPalette.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pelmaro {

class Helper {
public:
    /// Voxel records a read may make across all placements unless the caller says otherwise:
    /// 2^26 (about 2.7 GB of records), four times a full 256^3 model.
    static constexpr std::uint64_t DefaultMaxPlacedVoxels = std::uint64_t(1) << 26;
    /// Below that, a file may place at most this many times the voxels it stores, or
    /// MinPlacedVoxelBudget when that is more: a file's size bounds what reading it costs, so a
    /// 150 KB file that places one model thousands of times is refused, while a full 256^3 model
    /// placed once, or a small prop placed a few hundred times, reads.
    static constexpr std::uint64_t PlacementsPerStoredVoxel = 4;
    static constexpr std::uint64_t MinPlacedVoxelBudget = std::uint64_t(1) << 22;
    /// Grid cells (SIZE x * y * z) of all placements together: every placement a voxel object
    /// builds becomes a grid of that many cells, and one 256^3 grid costs some 340 MB to build,
    /// 690 MB with its reset copy. One full 256^3 grid's worth is allowed.
    static constexpr std::uint64_t MaxPlacedCells = std::uint64_t(1) << 24;
    /// Placements (model ids of all shape lists together): a voxel object built whole makes an
    /// object with its own mesh and collider for each, so an 800 KB shape list of 100,000 ids
    /// of a one-voxel model took 4 GB and minutes. Far more than a hand-made scene holds.
    static constexpr std::uint64_t MaxPlacements = 4096;
    /// The placed-voxel budget of a file that stores `storedVoxels` voxels, under the caller's cap.
    static std::uint64_t PlacedVoxelBudget(std::uint64_t storedVoxels, std::uint64_t cap);

    /// One model for every placement of a model by the scene graph under `mainChunk`, in pair order
    /// (transform nodes in file order, then each shape's model ids in order). Files without
    /// transform and shape nodes give none. Throws InvalidDataException when SIZE and XYZI chunks
    /// do not pair up or the parent chain loops, DuplicateKeyException on a repeated node id and
    /// OutOfRangeException for a bad model id, colour index 0 or a transform without frames.
    static std::vector<std::shared_ptr<Interfaces::IModel>>
    ExtractModels(const Interfaces::IChunk& mainChunk, const Interfaces::IPalette& palette);
    /// The message of the error a file whose SIZE and XYZI chunks do not pair up raises.
    static constexpr std::string_view SizeMismatchMessage =
        "Can not extract models, because the number of SIZE chunks does not match the number of XYZI chunks!";
    /// The same with a limit on the voxel records of all placements together: a scene that would
    /// place more than `maxPlacedVoxels` voxels, or more than its file's PlacedVoxelBudget, or
    /// models of more than MaxPlacedCells grid cells, or more than MaxPlacements models, throws
    /// InvalidDataException (naming the figures) before any record is made. The limit without this argument
    /// is DefaultMaxPlacedVoxels.
    static std::vector<std::shared_ptr<Interfaces::IModel>> ExtractModels(const Interfaces::IChunk& mainChunk,
                                                                          const Interfaces::IPalette& palette,
                                                                          std::uint64_t maxPlacedVoxels);
    /// The same with the palette shared: the models keep it to colour their voxels when asked (the
    /// forms above give them a copy of theirs). The models also keep their XYZI chunks.
    static std::vector<std::shared_ptr<Interfaces::IModel>>
    ExtractModels(const Interfaces::IChunk& mainChunk, std::shared_ptr<const Interfaces::IPalette> palette,
                  std::uint64_t maxPlacedVoxels);

    /// `length` characters, character i having the code of byte `startIndex + i`.
    static std::u32string GetCharArray(std::span<const std::uint8_t> data, std::int64_t startIndex,
                                       std::int64_t length);
};

} // namespace Pelmaro
