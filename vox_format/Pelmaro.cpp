/*
 * Turns the bytes of a VOX file into a VoxFile by parsing the chunk tree, taking the palette from
 * it and extracting the placed models with both.
 */
#include "vox_format/Pelmaro.h"

#include "vox_format/ChunkFactory.h"
#include "vox_format/Exceptions/InvalidDataException.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/FormatParser.h"
#include "vox_format/Helper.h"
#include "vox_format/Interfaces/IPaletteChunk.h"
#include "vox_format/Palette.h"
#include "vox_format/VoxFile.h"

namespace Pelmaro {

std::shared_ptr<Interfaces::IVoxFile> Pelmaro::Read(std::span<const std::uint8_t> data) {
    return Read(data, Helper::DefaultMaxPlacedVoxels);
}

std::shared_ptr<Interfaces::IVoxFile> Pelmaro::Read(std::span<const std::uint8_t> data,
                                                    std::uint64_t maxPlacedVoxels) {
    // Offset 0 holds the format's magic, which is not examined.
    FormatParser header(data);
    // The value is dropped; the call moves the parser on so that the next one reads offset 4.
    header.ParseInt32();
    std::int32_t versionNumber = header.ParseInt32();

    auto mainChunk = ChunkFactory::Parse(data.subspan(8));
    auto paletteChunk = mainChunk->GetChild<Interfaces::IPaletteChunk>();
    if (!paletteChunk) throw Exceptions::InvalidDataException(std::string(NoPaletteMessage));
    // The leading :: is needed because inside this class Pelmaro names the class, not the
    // namespace.
    auto palette = std::make_shared<const ::Pelmaro::Palette>(paletteChunk->Colors());
    // Passing the shared pointer lets the models keep this very palette; it is moved from only
    // afterwards.
    auto models = Helper::ExtractModels(*mainChunk, palette, maxPlacedVoxels);
    return std::make_shared<VoxFile>(versionNumber, std::move(models), std::move(palette),
                                     mainChunk->Children());
}

} // namespace Pelmaro
