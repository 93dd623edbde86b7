#pragma once
// A read VOX file: its version, the models its scene places, its palette and the main chunk's
// children.
//
//   auto file = Pelmaro::Pelmaro::Read("models/tower.vox", true);
//   for (const auto& model : file->Models()) ...
#include "vox_format/Interfaces/IChunk.h"
#include "vox_format/Interfaces/IModel.h"
#include "vox_format/Interfaces/IPalette.h"

#include <memory>
#include <vector>

namespace Pelmaro::Interfaces {

class IVoxFile {
public:
    virtual ~IVoxFile() = default;
    /// The int32 at file offset 4, unchecked.
    virtual std::int32_t VersionNumber() const = 0;
    /// The placed models, in extraction order.
    virtual const std::vector<std::shared_ptr<IModel>>& Models() const = 0;
    /// The palette of the file's RGBA chunk.
    virtual const IPalette& Palette() const = 0;
    /// The main chunk's children, in file order.
    virtual const std::vector<std::shared_ptr<IChunk>>& Chunks() const = 0;
};

} // namespace Pelmaro::Interfaces
