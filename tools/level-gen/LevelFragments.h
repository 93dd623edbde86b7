#pragma once
// The prepared fragments of a level whose style releases them (destruction type 3): every model of
// the written file carved into spheres with the level's radii, exactly as the game would carve it,
// the shared random generator seeded with the level's seed before each model (so
// `vox-fragments Level03.vox --min 2.5 --max 4.5 --seed 103 --check` agrees with the files).
//
//   auto files = levelgen::WriteFragmentFiles(level, "out/Level03.vox");   // Level03_0.txt ...
#include "tools/level-gen/LevelTable.h"

#include <filesystem>
#include <vector>

namespace levelgen {

struct FragmentFileSummary {
    std::filesystem::path path;
    std::size_t fragments = 0;
    std::size_t largest = 0; ///< cells in the largest fragment
};

/// Reads the model file back with the game's reader, carves each model and writes its fragment
/// file beside it (through a temporary file). Throws std::runtime_error naming the file when a
/// model cannot be carved or a file cannot be written.
std::vector<FragmentFileSummary> WriteFragmentFiles(const LevelDescription& level,
                                                    const std::filesystem::path& modelPath);

} // namespace levelgen
