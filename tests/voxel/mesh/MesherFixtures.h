#pragma once
// Grids and comparisons the mesher and builder suites share.
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "voxel/mesh/MeshQuad.h"
#include "voxel/grid/TempBlock.h"
#include "voxel/grid/VoxelData.h"

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace fixtures {

/// A cell grid of `size` whose cell (x, y, z) is `fill(x, y, z)` (nullopt-like: active 0 stays empty).
inline std::vector<Trelvik::TempBlock> Cells(glm::ivec3 size,
                                             const std::function<Trelvik::TempBlock(int, int, int)>& fill) {
    std::vector<Trelvik::TempBlock> cells(static_cast<std::size_t>(size.x) * size.y * size.z);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) cells[x + size.x * (y + size.y * z)] = fill(x, y, z);
    return cells;
}

inline Trelvik::TempBlock Solid(glm::vec4 color) {
    return Trelvik::TempBlock{color, 1, 0};
}

/// The voxel grid whose active cells are those of `cells` (same colours).
inline Trelvik::VoxelData ToVoxelData(const std::vector<Trelvik::TempBlock>& cells, glm::ivec3 size) {
    Trelvik::VoxelArray blocks(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        blocks[i].color = cells[i].color;
        blocks[i].active = cells[i].active != 0;
    }
    return Trelvik::VoxelData(size, blocks);
}

/// Random grid: each cell solid with probability `fill`, colour from a small palette in which some
/// entries sit within (and some just outside) the merge tolerance of their neighbours.
inline std::vector<Trelvik::TempBlock> RandomCells(std::mt19937& rng, glm::ivec3 size, double fill,
                                                   int colours) {
    std::vector<glm::vec4> palette;
    for (int c = 0; c < colours; ++c) {
        glm::vec4 base(float(c % 3) / 2.0f, float(c % 5) / 4.0f, float(c % 7) / 6.0f, 255.0f);
        palette.push_back(base);
    }
    // Near-equal chains: 0 ~ 1 ~ 2 but 0 !~ 2 (tolerance is per pair, not transitive).
    palette.push_back(palette[0] + glm::vec4(6e-6f, 0, 0, 0));
    palette.push_back(palette[0] + glm::vec4(12e-6f, 0, 0, 0));
    std::bernoulli_distribution solid(fill);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(palette.size()) - 1);
    return Cells(
        size, [&](int, int, int) { return solid(rng) ? Solid(palette[pick(rng)]) : Trelvik::TempBlock{}; });
}

inline engine::NativeArray<Trelvik::TempBlock> ToJobBuffer(const std::vector<Trelvik::TempBlock>& cells) {
    engine::NativeArray<Trelvik::TempBlock> buffer(static_cast<int>(cells.size()),
                                                   engine::Allocator::TempJob);
    std::memcpy(buffer.Data(), cells.data(), cells.size() * sizeof(Trelvik::TempBlock));
    return buffer;
}

/// Bit-exact quad comparison (corners, colour bits, normal, active).
inline bool SameQuad(const Trelvik::MeshQuad& a, const Trelvik::MeshQuad& b) {
    return a.bottomLeft == b.bottomLeft && a.topLeft == b.topLeft && a.topRight == b.topRight &&
           a.bottomRight == b.bottomRight &&
           std::memcmp(&a.mask.color, &b.mask.color, sizeof(glm::vec4)) == 0 &&
           a.mask.normal == b.mask.normal && a.mask.active == b.mask.active;
}

} // namespace fixtures
