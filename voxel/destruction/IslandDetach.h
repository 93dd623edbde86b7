#pragma once
// Turns what a burst of destruction runs cut off a voxel object into bodies of their own. The last
// run of a burst calls Detach before the object's mesh is rebuilt: the island search names the
// parts no longer held up; each part of `minIslandCells` or more cells leaves the object's grid and
// becomes a voxel object of its own (same settings, its grid sized to the part's box, a rigid body
// with the part's share of the mass), placed so that its cells stand where they stood; a smaller
// part is removed with the object's hit effect in its colour.
//
//   IslandDetach::Detach(owner);                                    // grid changed, bodies made
//   owner.StartSequence(owner.CreateVoxelMesh(owner.meshFiler, false));
//
// The new body's object carries an IslandOrigin naming the object it came from, so that a reset of that
// object that takes back its pieces removes it (RemoveIslands).
//
// A new body stays hidden until the object's rebuilt mesh is shown, and shows in that frame, with the
// velocity the object had where the part was (at rest for a fixed object). It can be blasted and split
// again like its parent.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "voxel/destruction/IslandSearch.h"

#include <cstdint>

namespace Trelvik {

class VoxelObject;

/// Marks a body that left a voxel object: the object it first came from (through islands of islands).
class IslandOrigin : public engine::Component {
public:
    engine::Ref<VoxelObject> origin;
};

class IslandDetach {
public:
    /// Bodies and cells detached since the program started (`--stats`).
    struct Tally {
        std::int64_t islands = 0;
        std::int64_t cells = 0;
    };

    /// Detaches what the runs since the last call cut off `owner` (with `detachIslands` set).
    static void Detach(VoxelObject& owner);
    /// Removes the bodies that left `owner` (and those that left them in turn): a reset of `owner`
    /// that takes back its pieces brings their cells back.
    static void RemoveIslands(VoxelObject& owner);
    /// `shown` has just put a new mesh on screen: the bodies waiting for it appear in this frame.
    static void MeshShown(VoxelObject& shown);
    static Tally Totals();

private:
    static void MakeBody(VoxelObject& owner, const IslandSearch::Island& island, float massPerCell);
    static void RemoveAsDebris(VoxelObject& owner, const IslandSearch::Island& island);
};

} // namespace Trelvik
