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

    /// `length` characters, character i having the code of byte `startIndex + i`.
    static std::u32string GetCharArray(std::span<const std::uint8_t> data, std::int64_t startIndex,
                                       std::int64_t length);
};

} // namespace Pelmaro
