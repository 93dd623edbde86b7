#pragma once
// The palette of a read file: the 256 colours of its RGBA chunk, entry i serving colour index i + 1.
//
//   Pelmaro::Palette palette(rgba->Colors());
//   palette.ToString(); // "0: [255, 128, 0, 255]\n1: [...]..."
#include "vox_format/Interfaces/IPalette.h"

namespace Pelmaro {

class Palette : public Interfaces::IPalette {
public:
    /// A palette over `colors` (components 0..255).
    explicit Palette(std::vector<glm::vec4> colors) : colors(std::move(colors)) {}
    const std::vector<glm::vec4>& Colors() const override { return colors; }
    std::string ToString() const override;

private:
    std::vector<glm::vec4> colors;
};

} // namespace Pelmaro
