/*
 * Runs one nearest-fragments search on a worker: the constructor fills the buffers and schedules
 * the job, and GetFragments or Dispose ends it. Both wait for the worker before freeing anything,
 * since the job works on those buffers.
 */
#include "voxel/fragments/FragmentBuilder.h"

#include "engine/core/Transform.h"

#include <algorithm>

namespace Trelvik {

FragmentBuilder::FragmentBuilder(std::span<engine::Transform* const> frag, int _getCount,
                                 glm::vec3 targetPoint) {
    const int count = std::max(_getCount, 0);
    fragmentJob.outputIndex = engine::NativeArray<std::int32_t>(count, engine::Allocator::Persistent);
    // The job reads -1 as a free slot, so the list must start that way before it is scheduled.
    std::fill(fragmentJob.outputIndex.begin(), fragmentJob.outputIndex.end(), -1);
    fragmentJob.positions =
        engine::NativeArray<glm::vec3>(static_cast<int>(frag.size()), engine::Allocator::Persistent);
    for (std::size_t i = 0; i < frag.size(); ++i)
        fragmentJob.positions[static_cast<int>(i)] = frag[i]->position();
    fragmentJob.targetPoint = targetPoint;
    fragmentJob.getCount = count;
    handle = engine::jobs::Schedule(fragmentJob, static_cast<int>(frag.size()));
}

std::vector<std::int32_t> FragmentBuilder::GetFragments() {
    handle.Complete();
    fragmentJob.positions.Dispose();
    // Slots beyond the number of candidates stay -1: asking for 4 among 3 fragments returns three
    // numbers and one -1.
    std::vector<std::int32_t> result(static_cast<std::size_t>(fragmentJob.getCount), -1);
    if (fragmentJob.outputIndex.IsCreated())
        std::copy(fragmentJob.outputIndex.begin(), fragmentJob.outputIndex.end(), result.begin());
    fragmentJob.outputIndex.Dispose();
    return result;
}

void FragmentBuilder::Dispose() {
    handle.Wait();
    fragmentJob.outputIndex.Dispose();
    fragmentJob.positions.Dispose();
}

} // namespace Trelvik
