#include "voxel/destruction/ModelReset.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "voxel/VoxelObject.h"
#include "voxel/destruction/IslandDetach.h"
#include "voxel/destruction/DestructionStyle.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/fragments/FragmentBuilder.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"

#include <algorithm>
#include <vector>

namespace Trelvik {

void ModelReset::Reset(VoxelObject& owner, bool removeFragments) {
    if (!owner.isResetable) {
        engine::Log::Warning(
            "You can not reset a Voxel Object that is not set to be resetable. Make sure to check "
            "the resetable bool!",
            &owner);
        return;
    }
    // The saved grid is taken when the model is built with isResetable set. Without one (the object
    // is not built yet, or was made resetable later) swapping it in would empty the object, and the
    // rebuild of an empty grid destroys it: nothing is reset then.
    if (owner.dataCopy->Blocks.Length() == 0 || owner.dataCopy->Size != owner.data->Size) {
        engine::Log::Warning("Voxel Object " + owner.GetName() +
                                 " has no saved grid to reset to (it was not built with the resetable bool "
                                 "checked); nothing is reset",
                             &owner);
        return;
    }

    owner.ForceJobDispose();
    // Every run and rebuild ends here, without its ending steps; the builds they held were freed above.
    owner.StopAllSequences();
    owner.DropStoppedMeshBuilds();
    owner.destructionCount = 0;
    owner.fragmentBuilder.reset();

    *owner.data = std::move(*owner.dataCopy);
    *owner.dataCopy = VoxelData(owner.data->Size, owner.data->Blocks.Clone());
    owner.RecountActiveCells();

    if (removeFragments) {
        if (const DestructionStyle* style = DestructionStyle::Find(owner.destructionType);
            style && style->takeBack)
            style->takeBack(owner);
        IslandDetach::RemoveIslands(owner); // their cells are back in the grid
    }

    owner.StartSequence(owner.CreateVoxelMesh(owner.meshFiler, false));
}

void ModelReset::TakeBackPreparedFragments(VoxelObject& owner) {
    // Released fragments are the active ones; those still waiting are hidden and stay as they are.
    std::vector<VoxelFragment*> released;
    for (engine::Component* c : engine::World::Current().EnabledComponents())
        if (auto* piece = dynamic_cast<VoxelFragment*>(c);
            piece && piece->isActiveAndEnabled() && piece->voxOrigin.Get() == &owner)
            released.push_back(piece);
    for (VoxelFragment* piece : released) {
        piece->transform().SetParent(owner.fragmentParent.Get(), true);
        piece->ResetFrag();
    }
}

void ModelReset::RemoveFragmentStructures(VoxelObject& owner) {
    std::vector<engine::GameObject*> doomed;
    auto doom = [&](engine::GameObject& root) {
        if (std::find(doomed.begin(), doomed.end(), &root) == doomed.end()) doomed.push_back(&root);
    };
    for (engine::Component* c : engine::World::Current().AllComponents())
        if (auto* piece = dynamic_cast<VoxelStruct*>(c); piece && piece->voxOrigin.Get() == &owner)
            doom(piece->transform().root().gameObject());
    // Structures in the object's own queue are its fragments too, hidden until its rebuild; one still
    // in its two-frame build has no origin yet. The reset's rebuild would otherwise show them on the
    // restored model.
    for (const auto& queued : owner.activateOnRecalculation)
        if (engine::GameObject* object = queued.Get())
            if (engine::GameObject& root = object->transform().root().gameObject();
                root.GetComponent<VoxelStruct>())
                doom(root);
    for (engine::GameObject* root : doomed) {
        std::erase_if(owner.activateOnRecalculation, [&](const engine::Ref<engine::GameObject>& queued) {
            return queued.Get() && &queued.Get()->transform().root().gameObject() == root;
        });
        engine::Destroy(*root);
    }
}

} // namespace Trelvik
