#pragma once
// The level models, described in code: a tower with windows, a small house, a bridge and a brick wall.
#include "vox_format/VoxWriter.h"

#include <string>
#include <vector>

namespace levelmodels {

struct GeneratedModel {
    std::string name;
    glm::ivec3 size;
    int voxelCount;
    Pelmaro::VoxWriter writer;
};

/// Tower 16×16×40: stone walls two cells thick, trim bands, windows on every side, a red cap.
GeneratedModel Tower();
/// House 12×10×11: walls, a door, windows and a pitched roof.
GeneratedModel House();
/// Bridge 40×8×12: two piers, a deck and railings.
GeneratedModel Bridge();
/// Wall 24×3×14: a solid brick wall with mortar lines and a stone coping, for the weapon demo.
GeneratedModel Wall();
std::vector<GeneratedModel> AllModels();

} // namespace levelmodels
