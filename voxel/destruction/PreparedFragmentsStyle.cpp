// The prepared-fragments style: the fragments made when the model was built that lie nearest to the
// impact are set free, picked by the selection job or on the main thread.
#include "voxel/destruction/DestructionRun.h"
#include "voxel/destruction/DestructionStyle.h"

#include "engine/core/Transform.h"
#include "voxel/fragments/FragmentBuilder.h"

#include <vector>

namespace Trelvik {

StyleSteps DestructionRun::ReleasePreparedFragments(VoxelObject& owner, Impact impact) {
    const float relativeVel = impact.relativeVel;
    const glm::vec3 point = impact.point;
    const glm::vec3 normal = impact.normal;
    const float overrideMax = impact.overrideMax;
    const auto& general = *owner.destructionGS;
    if (!owner.destructionPFS->useJobFragmentation) {
        ReleaseNearestFragments(owner, relativeVel, point, normal, overrideMax);
        co_return StepEnd::Done;
    }
    const auto& prepared = *owner.destructionPFS;
    const int removalCount =
        SaturatedFloor(relativeVel * general.collisionStrength /
                       ((prepared.fragSphereRadiusMax + prepared.fragSphereRadiusMin) * 0.5f));
    bool select = removalCount >= 1;
    if (select && owner.fragmentBuilder) {
        // Selections of one object take turns on its single builder slot.
        int j = 0;
        do {
            co_yield NextFrameStep{};
            ++j;
        } while (owner.fragmentBuilder && j < 10);
        select = !owner.fragmentBuilder;
    }
    // The job gets the fragments that still exist; `numbers` maps its answers back to slots.
    std::vector<engine::Transform*> candidates;
    std::vector<int> numbers;
    if (select)
        for (std::size_t i = 0; i < owner.fragmentsT.size(); ++i)
            if (engine::Transform* t = owner.fragmentsT[i].Get()) {
                candidates.push_back(t);
                numbers.push_back(static_cast<int>(i));
            }
    if (!candidates.empty()) {
        // The job keeps at most one answer per candidate: a huge count asks for no more slots.
        const int wanted = std::min(removalCount, static_cast<int>(candidates.size()));
        owner.fragmentBuilder = std::make_unique<FragmentBuilder>(candidates, wanted, point);
        if (owner.delayRecalculation) co_yield NextFrameStep{};
        std::vector<std::int32_t> result;
        if (owner.fragmentBuilder) { // a reset empties the slot (and stops this run with it)
            result = owner.fragmentBuilder->GetFragments();
            owner.fragmentBuilder->Dispose();
        }
        const float limit = Limit(owner, overrideMax);
        for (std::int32_t entry : result) {
            if (entry == -1) break;
            if (entry < 0 || static_cast<std::size_t>(entry) >= numbers.size()) break;
            const std::size_t number = static_cast<std::size_t>(numbers[static_cast<std::size_t>(entry)]);
            if (number >= owner.fragmentsT.size()) break;
            engine::Transform* fragment = owner.fragmentsT[number].Get();
            if (!fragment) continue; // destroyed since the job was scheduled
            const glm::vec3 d = fragment->position() - point;
            if (glm::dot(d, d) > limit * limit) continue; // out of reach now: skipped, not a stop
            ReleaseFragment(owner, *fragment, normal, false);
        }
        owner.fragmentBuilder.reset();
    }
    co_return StepEnd::Done;
}

} // namespace Trelvik
