#pragma once
// What building the voxel objects of a level has cost so far in this process, phase by phase:
// reading the model files, converting models to grids, and building first meshes (from the build's
// start to the mesh handed to its filter, however many frames that spans). The voxel objects add to
// it as they build; `--stats` takes the difference over a level's load for its load line.
//
//   const Trelvik::LoadPhaseTimes before = Trelvik::LoadPhaseTimes::Totals();
//   ... the level loads ...
//   const Trelvik::LoadPhaseTimes spent = Trelvik::LoadPhaseTimes::Totals() - before;

namespace Trelvik {

struct LoadPhaseTimes {
    double readMs = 0.0;
    double gridMs = 0.0;
    double meshMs = 0.0;

    /// The sums over every voxel object built so far (main thread only: objects build there).
    static LoadPhaseTimes Totals() { return Running(); }
    static void AddRead(double ms) { Running().readMs += ms; }
    static void AddGrid(double ms) { Running().gridMs += ms; }
    static void AddFirstMesh(double ms) { Running().meshMs += ms; }

    LoadPhaseTimes operator-(const LoadPhaseTimes& earlier) const {
        return {readMs - earlier.readMs, gridMs - earlier.gridMs, meshMs - earlier.meshMs};
    }

private:
    static LoadPhaseTimes& Running() {
        static LoadPhaseTimes totals;
        return totals;
    }
};

} // namespace Trelvik
