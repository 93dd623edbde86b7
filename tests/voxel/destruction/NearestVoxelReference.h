#pragma once
// The plain nearest-voxel search: every cell in index order, best squared distance starting at 999,
// strict improvement. The fast search must give exactly this, ties included; tests and the
// destruction benchmark compare against it.
#include "voxel/grid/GridIndex.h"
#include "voxel/grid/VoxelData.h"

#include <cmath>

namespace testing_support {

inline int NearestVoxelFullScan(const Trelvik::VoxelData& data, glm::vec3 point, float maxDistance) {
    float best = 999.0f;
    int bestIndex = 0;
    for (int i = 0; i < data.Blocks.Length(); ++i) {
        if (!data.Blocks[static_cast<std::size_t>(i)].active) continue;
        glm::vec3 c = Trelvik::GridIndex::To3D(i, data.Size.x, data.Size.y);
        float d = (point.x - c.x) * (point.x - c.x) + (point.y - c.y) * (point.y - c.y) +
                  (point.z - c.z) * (point.z - c.z);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    if (best == 999.0f || std::sqrt(best) > maxDistance) return -1;
    return bestIndex;
}

} // namespace testing_support
