#pragma once
// One cell of a voxel grid: its colour (r, g, b in 0..1) and whether it holds a solid voxel.
// Reader colours arrive on the 0..255 scale; the colour constructor scales them and always stores an
// alpha of 255, which the renderer ignores (voxels are opaque).
//
//   Trelvik::Voxel cell(glm::vec4(255, 128, 0, 77), true);   // colour (1, 0.5019608, 0, 255), active
//   Trelvik::Voxel copy(cell);
#include <glm/vec4.hpp>

namespace Trelvik {

struct Voxel {
    glm::vec4 color{0.0f}; ///< r, g, b in 0..1; alpha 255 for cells made from a reader colour
    bool active = false;   ///< true for a solid voxel; false for empty space or a removed voxel

    /// An empty cell with a zero colour.
    Voxel() = default;
    /// A cell from a 0..255 colour: r, g, b are divided by 255, the given alpha is replaced by 255.
    Voxel(const glm::vec4& _color, bool _active)
        : color(_color.r / 255.0f, _color.g / 255.0f, _color.b / 255.0f, 255.0f), active(_active) {}
    /// A copy of `vox`'s colour and flag.
    Voxel(const Voxel& vox) = default;
    Voxel& operator=(const Voxel&) = default;
};

} // namespace Trelvik
