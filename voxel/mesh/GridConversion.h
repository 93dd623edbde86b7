#pragma once
// The solid bits and colour keys of a grid's last mesh build, kept with the grid so that a rebuild
// converts only the cells written since instead of reading the whole grid again. Whoever writes the
// grid reports each written cell (Changed) and a grid replaced whole (Replaced); the builders take
// their prepared grid from here (MeshAssembly::PrepareJobGrid with it) and name the job that reads
// it (ReadBy). The kept grid is changed in place only once that job has completed; while it runs, a
// rebuild works on a copy. A grid of another size or another cell array, too many written cells, or
// keys that run out, mean a whole conversion, as without it. The jobs mesh either alike.
//
//   Trelvik::GridConversion kept;
//   builder.StartMeshDrawing(grid, indexes, allocator, parallel, &kept);   // converts the whole grid
//   grid.Blocks[i].active = false;
//   kept.Changed(i);
//   builder.StartMeshDrawing(grid, indexes, allocator, parallel, &kept);   // converts cell i only
//
// Main-thread only (the thread that writes the grid and starts the builds).
#include "engine/jobs/Jobs.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/mesh/PreparedGrid.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Trelvik {

class GridConversion {
public:
    GridConversion();
    ~GridConversion();
    GridConversion(const GridConversion&) = delete;
    GridConversion& operator=(const GridConversion&) = delete;

    /// Cell `index` of the grid was written (its flag, its colour or both).
    void Changed(int index);
    /// The grid was replaced whole (a new model, a reset): the next build converts all of it.
    void Replaced();
    /// The prepared grid for `chunk` (which has cells): the kept one brought up to date, or a whole
    /// conversion on every worker (the calling thread helps).
    std::shared_ptr<const PreparedGrid> Prepare(const VoxelData& chunk);
    /// The job that reads what Prepare returned last.
    void ReadBy(const engine::JobHandle& handle);
    /// Drops what is kept (its memory goes once no job holds it); the next build converts all.
    void Clear();
    /// Whether the next Prepare of `chunk` would only convert the written cells (tests, benchmarks).
    bool KeepsUpWith(const VoxelData& chunk) const;

private:
    void ConvertWhole(const VoxelData& chunk);
    /// A private copy of the kept grid, for a rebuild while a job still reads it.
    void CopyKept();
    /// Converts the written cells into the kept grid; false when the keys ran out.
    bool ConvertChanged(const VoxelData& chunk);

    std::shared_ptr<PreparedGrid> kept;
    std::unique_ptr<PaletteSlots> slots; ///< made by the first conversion (some 72 KB)
    GreedyMesher::ColorPalette palette; ///< the kept grid's palette, its colours in kept's arrays
    std::vector<int> changed;           ///< cells written since the last Prepare, repeats and all
    bool whole = true;                  ///< the next Prepare converts the whole grid
    const Voxel* cells = nullptr;       ///< the cell array the kept grid was made from
    std::size_t cellCount = 0;
    std::vector<engine::JobHandle> readers; ///< jobs given the kept grid, until they are seen done
};

} // namespace Trelvik
