#pragma once
// The plain carving the fast partition must match: two full scans of the grid per fragment, one for
// the seed and one for the sphere, exactly as a voxel object without a fragment file describes it.
// Kept for the tests and the benchmark, never for the game.
#include "engine/core/Random.h"
#include "voxel/fragments/FragmentFile.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/grid/VoxelData.h"

#include <glm/geometric.hpp>

namespace reference {

inline float SquaredLength(const glm::vec3& v) {
    return glm::dot(v, v);
}

/// The next seed: walk every active cell in index order; a later one replaces the candidate
/// whenever it is lower on at least one axis.
inline int GetNext(const Trelvik::VoxelData& temp) {
    bool have = false;
    glm::vec3 best(0.0f);
    for (int i = 0; i < temp.Blocks.Length(); ++i) {
        if (!temp.Blocks[static_cast<std::size_t>(i)].active) continue;
        glm::vec3 p = Trelvik::GridIndex::To3D(i, temp.Size.x, temp.Size.y);
        if (!have) {
            best = p;
            have = true;
        } else if (SquaredLength(glm::min(best, p) - best) >= 1e-10f) {
            best = p;
        }
    }
    if (!have) return -1;
    return static_cast<int>(best.x) +
           temp.Size.x * (static_cast<int>(best.y) + temp.Size.y * static_cast<int>(best.z));
}

struct Result {
    Trelvik::FragmentList fragments;
    bool countLimitReached = false;
};

inline Result Partition(const Trelvik::VoxelData& grid, float radiusMin, float radiusMax) {
    Trelvik::VoxelData temp(grid.Size, grid.Blocks.Clone());
    Result result;
    const int cells = grid.Blocks.Length();
    int count = 0;
    for (int seed = GetNext(temp); seed != -1; seed = GetNext(temp)) {
        if (count >= cells) break;
        float radius = engine::Random::Range(radiusMin, radiusMax);
        glm::vec3 center = Trelvik::GridIndex::To3D(seed, grid.Size.x, grid.Size.y);
        auto& members = result.fragments.emplace_back();
        for (int c = 0; c < cells; ++c) {
            auto& cell = temp.Blocks[static_cast<std::size_t>(c)];
            if (!cell.active) continue;
            glm::vec3 p = Trelvik::GridIndex::To3D(c, grid.Size.x, grid.Size.y);
            if (SquaredLength(p - center) <= radius * radius) {
                members.push_back(c);
                cell = Trelvik::Voxel(glm::vec4(0, 0, 0, 1), false);
            }
        }
        ++count;
    }
    result.countLimitReached = count >= cells;
    return result;
}

} // namespace reference
