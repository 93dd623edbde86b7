#pragma once
// The level models, described in code: a tower with windows, a small house, a bridge, a brick wall
// and a tower block on a thin neck.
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
/// Neck tower 12×12×30: a plinth under one side, a 2×2 neck four cells high on it and a 12×12×20
/// tower block on the neck, for the collapse showcase (blow the neck and the block falls and tips).
GeneratedModel NeckTower();
std::vector<GeneratedModel> AllModels();

} // namespace levelmodels
