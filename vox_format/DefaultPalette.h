#pragma once
// The palette the VOX format defines for files saved without an RGBA chunk (older editors relied
// on it). Our reader does not fall back to it: a file must carry its palette. vox-upgrade writes
// it into such files so that they keep the colours their editor showed.
//
//   writer.SetPalette(Pelmaro::DefaultPalette::Colors());
#include <glm/gtc/type_precision.hpp>

#include <array>

namespace Pelmaro {

class DefaultPalette {
public:
    /// The 256 entries in RGBA-chunk order: entry i serves colour index i + 1 (entry 0 is white),
    /// components 0..255; the last entry, which no voxel uses, is transparent black.
    static const std::array<glm::u8vec4, 256>& Colors();
};

} // namespace Pelmaro
