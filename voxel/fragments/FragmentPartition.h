#pragma once
// Carves a grid into random spheres: the partition a voxel object computes when its model has no
// fragment file, and the one vox-fragments writes into such files. Each fragment starts from the
// next seed cell (FragmentSeeds), draws its radius from the shared random generator and takes every
// still-unassigned active cell within that radius of the seed, in index order. The same grid, radii
// and generator state always give the same fragments in the same order.
//
//   engine::Random::InitState(7);
//   auto partition = Trelvik::FragmentPartition::Compute(grid, 2.0f, 5.0f);
//   if (!partition.countLimitReached) ... partition.fragments[i] ...
#include "voxel/fragments/FragmentFile.h"
#include "voxel/grid/VoxelData.h"

#include <cstdint>
#include <functional>
#include <limits>

namespace Trelvik {

class FragmentPartition {
public:
    /// Called now and then with the cells assigned so far and the active cells in all.
    using Progress = std::function<void(std::int64_t assigned, std::int64_t total)>;

    /// The fragments, in the order they were carved; none is empty unless the radius misses its seed.
    FragmentList fragments;
    /// True when the carving made as many fragments as the grid has cells (a full grid cut into
    /// single cells, or a grid without cells); the voxel object then prepares no fragment.
    bool countLimitReached = false;
    /// True when the carving stopped at `maxFragments` with active cells left unassigned.
    bool fragmentLimitReached = false;

    /// Carves `grid` (left unchanged) with radii drawn uniformly in [radiusMin, radiusMax], one draw
    /// of engine::Random per fragment. With `maxFragments`, stops once that many are made while
    /// cells are left (a load carves at most what a voxel object keeps; a tool carves all).
    static FragmentPartition Compute(const VoxelData& grid, float radiusMin, float radiusMax,
                                     const Progress& progress = {},
                                     std::int64_t maxFragments = std::numeric_limits<std::int64_t>::max());
};

} // namespace Trelvik
