/*
 * Keeps what reading a file produced and hands it out by const reference. The constructor moves
 * its by-value arguments into place and refuses a null palette, so `Palette()` can dereference
 * without a check. References obtained from the record must not outlive it.
 */
#pragma once
// A read VOX file, as `Pelmaro::Pelmaro::Read` returns it.
//
//   Pelmaro::VoxFile file(150, models, palette, mainChunk->Children());
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Interfaces/IVoxFile.h"

namespace Pelmaro {

class VoxFile : public Interfaces::IVoxFile {
public:
    /// A file record; `palette` must not be null.
    VoxFile(std::int32_t versionNumber, std::vector<std::shared_ptr<Interfaces::IModel>> models,
            std::shared_ptr<const Interfaces::IPalette> palette,
            std::vector<std::shared_ptr<Interfaces::IChunk>> chunks)
        : versionNumber(versionNumber), models(std::move(models)), palette(std::move(palette)),
          chunks(std::move(chunks)) {
        // `this->` matters: the parameter of the same name has been moved from and is null by now.
        if (!this->palette) throw Exceptions::ArgumentNullException("palette is null!", "palette");
    }

    std::int32_t VersionNumber() const override { return versionNumber; }
    const std::vector<std::shared_ptr<Interfaces::IModel>>& Models() const override { return models; }
    const Interfaces::IPalette& Palette() const override { return *palette; }
    const std::vector<std::shared_ptr<Interfaces::IChunk>>& Chunks() const override { return chunks; }

private:
    std::int32_t versionNumber;
    std::vector<std::shared_ptr<Interfaces::IModel>> models;
    std::shared_ptr<const Interfaces::IPalette> palette;
    // Shared ownership keeps these chunks alive after the main chunk they came from is gone.
    std::vector<std::shared_ptr<Interfaces::IChunk>> chunks;
};

} // namespace Pelmaro
