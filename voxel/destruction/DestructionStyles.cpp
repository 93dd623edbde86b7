#include "voxel/destruction/DestructionRun.h"
#include "voxel/destruction/DestructionStyle.h"
#include "voxel/destruction/ModelReset.h"

#include <array>

namespace Trelvik {

namespace {
using Type = VoxelObject::DestructionType;

// One row per style; a style with nothing to take back on a reset leaves that column empty.
constexpr std::array kStyles{
    DestructionStyle{Type::PassiveVoxelRemoval, &DestructionRun::RemoveVoxels, nullptr},
    DestructionStyle{Type::ActiveVoxelRemoval, &DestructionRun::RemoveVoxels, nullptr},
    DestructionStyle{Type::FragmentationRemoval, &DestructionRun::GrowFragments,
                     &ModelReset::RemoveFragmentStructures},
    DestructionStyle{Type::PreCalculatedFragments, &DestructionRun::ReleasePreparedFragments,
                     &ModelReset::TakeBackPreparedFragments},
};
} // namespace

const DestructionStyle* DestructionStyle::Find(VoxelObject::DestructionType type) {
    for (const DestructionStyle& style : kStyles)
        if (style.type == type) return &style;
    return nullptr;
}

} // namespace Trelvik
