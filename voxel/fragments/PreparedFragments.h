#pragma once
// The fragments a voxel object of the prepared-fragments style makes while its model is built: read
// from the fragment file beside the model when there is one, carved into random spheres otherwise.
// Each fragment becomes a hidden object "<object> Fragment <i>" under the object's "FragmentParent",
// placed at its lowest cell, with its own mesh, convex collider and rigid body, waiting for a hit to
// release it. The voxel object calls in here from PrecalculateFragments; nothing else does.
#include "voxel/fragments/FragmentFile.h"

#include <string_view>

namespace Trelvik {

class VoxelFragment;
class VoxelObject;

class PreparedFragments {
public:
    /// Reads the model's fragment file, or carves the grid when there is none, and makes the objects.
    static void Precalculate(VoxelObject& owner, int modelIndex);
    /// Parses a fragment file's text (throws FragmentFileError naming `fileName`, before any object is
    /// made) and makes one object per non-empty entry; empty entries stay empty slots.
    static void Process(VoxelObject& owner, std::string_view text, std::string_view fileName);
    /// Carves the grid into spheres (with the warning that a file should be prepared) and makes the
    /// objects; at the count limit it logs the error and makes none.
    static void Load(VoxelObject& owner);

private:
    /// The "FragmentParent" object under the voxel object, and a slot per fragment.
    static void MakeParent(VoxelObject& owner, std::size_t slots);
    /// One object per non-empty slot, its mesh built on the workers.
    static void MakeFragments(VoxelObject& owner, const FragmentList& fragments);
    /// Fragment object `index` from its cells (indices into the owner's grid), its mesh job started.
    static VoxelFragment& StartFragment(VoxelObject& owner, std::size_t index,
                                        const std::vector<std::int32_t>& cells);
    /// Takes the fragment's mesh, hides it, records it in its slot and gives it its rigid body.
    static void FinishFragment(VoxelObject& owner, std::size_t index, VoxelFragment& fragment);
};

} // namespace Trelvik
