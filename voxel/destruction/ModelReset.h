#pragma once
// Puts a resetable voxel object back as it stood right after loading: every job finished and freed,
// every destruction run and rebuild stopped, the saved grid made the working grid (and saved again
// for the next reset), the mesh rebuilt, and, when asked, the fragments it shed taken back: prepared
// fragments return hidden to their start under "FragmentParent", fragment structures that name the
// object as their origin are removed. Debris cubes stay where they fell.
//
//   tower.ResetModel(true);    // a level restart: the tower stands whole again
//
// The voxel object's ResetModel calls in here; nothing else does.
namespace Trelvik {

class VoxelObject;

class ModelReset {
public:
    static void Reset(VoxelObject& owner, bool removeFragments);

    // What each style takes back (the styles' table names them).

    /// Released prepared fragments of `owner` go back under its fragment parent, hidden, at their start.
    static void TakeBackPreparedFragments(VoxelObject& owner);
    /// Fragment structures that record `owner` as their origin are destroyed, and leave its queue.
    static void RemoveFragmentStructures(VoxelObject& owner);
};

} // namespace Trelvik
