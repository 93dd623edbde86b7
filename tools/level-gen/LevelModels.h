#pragma once
// The builders of the twelve level models. Each draws one structure into a canvas of the size the
// level table gives it, with a palette of its own; none reads anything but its arguments, so the
// same build writes the same file.
#include "tools/level-gen/LevelPalette.h"
#include "tools/level-gen/VoxelCanvas.h"

namespace levelgen {

using ModelBuilder = void (*)(VoxelCanvas& canvas, LevelPalette& palette);

// Buildings.cpp
void CrateStack(VoxelCanvas& canvas, LevelPalette& palette);     ///< five wooden crates, one on top
void Watchtower(VoxelCanvas& canvas, LevelPalette& palette);     ///< stone shaft, timber lookout, tiled cap
void HouseRow(VoxelCanvas& canvas, LevelPalette& palette);       ///< four terraced houses, each its own colour
void ContainerStack(VoxelCanvas& canvas, LevelPalette& palette); ///< shipping containers stacked in a pile
void Lighthouse(VoxelCanvas& canvas, LevelPalette& palette);     ///< striped tower on a rock, lantern and dome
void TwinTowers(VoxelCanvas& canvas, LevelPalette& palette);     ///< two glass towers and a sky bridge

// Monuments.cpp
void StepPyramid(VoxelCanvas& canvas, LevelPalette& palette);  ///< sandstone steps, a stair and a temple
void StoneBridge(VoxelCanvas& canvas, LevelPalette& palette);  ///< three arches, parapets and lamps
void Castle(VoxelCanvas& canvas, LevelPalette& palette);       ///< curtain walls, corner towers, gate, keep
void Dam(VoxelCanvas& canvas, LevelPalette& palette);          ///< concrete dam between cliffs, spillway, road
void GuardianStatue(VoxelCanvas& canvas, LevelPalette& palette); ///< bronze guardian on a marble pedestal
void Cathedral(VoxelCanvas& canvas, LevelPalette& palette);    ///< twin spires, rose window, buttresses

} // namespace levelgen
