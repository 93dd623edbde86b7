#include "voxel/fragments/FragmentJob.h"

#include <glm/geometric.hpp>

namespace Trelvik {

void FragmentJob::Execute(int index) {
    if (getCount < 1) return; // nothing to keep
    if (index == 0) {
        outputIndex[0] = 0;
        return;
    }
    auto squared = [&](int candidate) {
        glm::vec3 d = positions[candidate] - targetPoint;
        return glm::dot(d, d);
    };
    const float distance = squared(index);
    for (int k = 0; k < getCount; ++k) {
        const int kept = outputIndex[k];
        if (kept == -1) {
            outputIndex[k] = index;
            return;
        }
        if (distance < squared(kept)) {
            // Shift the tail one slot right; the last entry falls off the end.
            for (int m = getCount - 1; m > k; --m) outputIndex[m] = outputIndex[m - 1];
            outputIndex[k] = index;
            return;
        }
    }
}

} // namespace Trelvik
