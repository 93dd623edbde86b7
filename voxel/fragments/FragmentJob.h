#pragma once
// The worker half of picking the prepared fragments nearest to an impact: run over the candidates
// in index order on one worker, it keeps the `getCount` nearest in `outputIndex`, nearest first,
// equal distances in index order, -1 in slots nobody filled. FragmentBuilder schedules it.
//
//   Trelvik::FragmentJob job{positions, outputIndex, hitPoint, 3};   // outputIndex starts all -1
//   auto handle = engine::jobs::Schedule(job, positions.Length());
#include "engine/jobs/NativeContainers.h"

#include <cstdint>

#include <glm/vec3.hpp>

namespace Trelvik {

struct FragmentJob {
    engine::NativeArray<glm::vec3> positions;    ///< world positions of the candidates; read only
    engine::NativeArray<std::int32_t> outputIndex; ///< the nearest candidates, ascending by distance
    glm::vec3 targetPoint{0.0f};                   ///< where distances are measured from
    std::int32_t getCount = 0;                     ///< how many to keep

    /// Inserts candidate `index` into the sorted, bounded result. Relies on running the indices in
    /// order on one thread: index 0 comes first, into an empty list.
    void Execute(int index);
};

} // namespace Trelvik
