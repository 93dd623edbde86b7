#include "voxel/fragments/FragmentPartition.h"

#include "engine/core/Random.h"
#include "voxel/fragments/FragmentSeeds.h"
#include "voxel/fragments/SimpleSphere.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <cmath>

namespace Trelvik {

namespace {

/// Cells a sphere of this radius can reach on one side of its centre (grid coordinates are whole
/// numbers, so one more than the radius covers every cell the float test can accept).
int Reach(float radius) {
    const float r = std::fabs(radius);
    if (!(r < 1e6f)) return 1 << 30; // huge or not a number: the whole grid
    return static_cast<int>(std::ceil(r)) + 1;
}

} // namespace

FragmentPartition FragmentPartition::Compute(const VoxelData& grid, float radiusMin, float radiusMax,
                                             const Progress& progress, std::int64_t maxFragments) {
    FragmentPartition result;
    FragmentSeeds seeds(grid);
    const glm::ivec3 size = seeds.Size();
    const std::int64_t cellCount = grid.Blocks.Length();
    const std::int64_t total = seeds.WaitingCount();
    std::int64_t count = 0;
    constexpr std::int64_t progressEvery = 256;

    for (std::int32_t seed = seeds.GetNext(); seed != -1; seed = seeds.GetNext()) {
        if (count >= cellCount) break;
        if (count >= maxFragments) {
            result.fragmentLimitReached = true;
            break;
        }
        const float radius = engine::Random::Range(radiusMin, radiusMax);
        const glm::vec3 center = GridIndex::To3D(seed, grid.Size.x, grid.Size.y);
        const glm::ivec3 c(center);
        const int reach = Reach(radius);
        const glm::ivec3 low = glm::max(c - glm::ivec3(reach), glm::ivec3(0));
        const glm::ivec3 high = glm::min(c + glm::ivec3(reach), size - 1);

        const SimpleSphere sphere(center, radius);
        auto& members = result.fragments.emplace_back();
        // A radius that is not a number takes no cell, not even the seed.
        if (!std::isnan(radius)) {
            for (int z = low.z; z <= high.z; ++z)
                for (int y = low.y; y <= high.y; ++y)
                    for (int x = low.x; x <= high.x; ++x) {
                        const glm::ivec3 cell(x, y, z);
                        if (!seeds.IsWaiting(cell) || !sphere.IsInsideSphere(glm::vec3(cell))) continue;
                        members.push_back(x + size.x * (y + size.y * z));
                        seeds.Remove(cell);
                    }
        }
        ++count;
        if (progress && count % progressEvery == 0) progress(total - seeds.WaitingCount(), total);
    }
    result.countLimitReached = count >= cellCount;
    if (progress) progress(total - seeds.WaitingCount(), total);
    return result;
}

} // namespace Trelvik
