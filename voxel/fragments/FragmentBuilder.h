#pragma once
// Finds the prepared fragments nearest to an impact point off the main thread: the constructor
// copies the fragments' world positions into a job buffer and schedules a FragmentJob on one
// worker; GetFragments() waits for it and hands back the fragment numbers, nearest first, -1 for
// slots left empty. One builder serves one selection.
//
//   Trelvik::FragmentBuilder selection(fragmentTransforms, 4, hitPoint);
//   co_await engine::NextFrame();                        // let it run for a frame
//   std::vector<int> nearest = selection.GetFragments(); // waits if still running
//   selection.Dispose();                                 // frees nothing more; safe to repeat
#include "engine/jobs/Jobs.h"
#include "voxel/fragments/FragmentJob.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {
class Transform;
}

namespace Trelvik {

class FragmentBuilder {
public:
    /// Copies the current world position of every transform in `frag` (all must be present) and
    /// schedules the search for the `_getCount` nearest to `targetPoint`.
    FragmentBuilder(std::span<engine::Transform* const> frag, int _getCount, glm::vec3 targetPoint);
    /// Disposes (waiting for the job first) when neither GetFragments nor Dispose ran.
    ~FragmentBuilder() { Dispose(); }
    FragmentBuilder(const FragmentBuilder&) = delete;
    FragmentBuilder& operator=(const FragmentBuilder&) = delete;

    /// Waits for the job, frees both buffers and returns the `_getCount` fragment numbers. After a
    /// Dispose the buffers are gone: every slot then reads -1.
    std::vector<std::int32_t> GetFragments();
    /// Waits for the job, then frees whatever buffer is still allocated; a second call frees nothing.
    void Dispose();

    FragmentJob fragmentJob;  ///< the job record; the builder owns its two buffers
    engine::JobHandle handle; ///< completion of the scheduled job
};

} // namespace Trelvik
