#include "voxel/destruction/GridQueries.h"

#include "engine/core/Random.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Trelvik {

namespace {

/// The best cell so far. Until one is found a cell must beat the start bound strictly; after that a
/// cell wins with a smaller squared distance, or the same one at a lower index, which is what the
/// index-order scan keeps.
struct Best {
    float distance = GridQueries::StartBound;
    int index = -1;

    bool Beaten(float d, int i) const {
        if (index < 0) return d < distance;
        return d < distance || (d == distance && i < index);
    }
};

/// Lowest and highest cell coordinate on one axis within `reach` of `p`, clamped to [0, size).
void AxisRange(float p, float reach, int size, int& lo, int& hi) {
    float a = std::clamp(std::ceil(p - reach), -1.0f, static_cast<float>(size));
    float b = std::clamp(std::floor(p + reach), -1.0f, static_cast<float>(size));
    lo = std::max(0, static_cast<int>(a));
    hi = std::min(size - 1, static_cast<int>(b));
}

/// The coordinate nearest to `p` within [lo, hi]: where the outward walk starts.
int AxisStart(float p, int lo, int hi) {
    return std::clamp(static_cast<int>(std::clamp(std::floor(p + 0.5f), static_cast<float>(lo),
                                                  static_cast<float>(hi))),
                      lo, hi);
}

float Squared(float p, int c) {
    float d = p - static_cast<float>(c);
    return d * d;
}

} // namespace

int GridQueries::NearestActiveCell(const VoxelData& data, glm::vec3 point, float maxDistance) {
    if (maxDistance < 0.0f) return -1; // no distance is below a negative limit
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return -1;
    const glm::ivec3 size = data.Size;
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) return -1;
    const std::int64_t cellCount = std::min<std::int64_t>(
        data.Blocks.Length(), std::int64_t(size.x) * size.y * size.z);
    const Voxel* cells = data.Blocks.data();

    // Nothing at squared distance 999 or more can be found, and nothing beyond the limit returned;
    // one cell of margin keeps float rounding at the box's faces on the safe side. (A NaN limit
    // bounds nothing, as in the scan, where no distance compares greater than it.)
    const float startReach = std::sqrt(StartBound);
    const float reach = (maxDistance < startReach ? maxDistance : startReach) + 1.0f;
    int x0, x1, y0, y1, z0, z1;
    AxisRange(point.x, reach, size.x, x0, x1);
    AxisRange(point.y, reach, size.y, y0, y1);
    AxisRange(point.z, reach, size.z, z0, z1);
    if (x0 > x1 || y0 > y1 || z0 > z1) return -1;
    const int xs = AxisStart(point.x, x0, x1);
    const int ys = AxisStart(point.y, y0, y1);
    const int zs = AxisStart(point.z, z0, z1);

    Best best;
    // Each loop walks outward from the start, first up then down, and stops in a direction once the
    // part of the distance it adds is already worse than the best (the full distance only grows
    // from there). The distance is summed in the scan's order, x + y + z, so equal cells tie alike.
    auto row = [&](int y, int z, float dy, float dz) {
        const std::int64_t rowStart = std::int64_t(size.x) * (y + std::int64_t(size.y) * z);
        auto visit = [&](int x) {
            float dx = Squared(point.x, x);
            if (dx > best.distance) return false;
            const std::int64_t i = rowStart + x;
            if (i < cellCount && cells[i].active) {
                float d = dx + dy + dz;
                if (best.Beaten(d, static_cast<int>(i))) best = {d, static_cast<int>(i)};
            }
            return true;
        };
        for (int x = xs; x <= x1 && visit(x); ++x) {}
        for (int x = xs - 1; x >= x0 && visit(x); --x) {}
    };
    auto slice = [&](int z) {
        float dz = Squared(point.z, z);
        if (dz > best.distance) return false;
        auto visitRow = [&](int y) {
            float dy = Squared(point.y, y);
            if (dy + dz > best.distance) return false;
            row(y, z, dy, dz);
            return true;
        };
        for (int y = ys; y <= y1 && visitRow(y); ++y) {}
        for (int y = ys - 1; y >= y0 && visitRow(y); --y) {}
        return true;
    };
    for (int z = zs; z <= z1 && slice(z); ++z) {}
    for (int z = zs - 1; z >= z0 && slice(z); --z) {}

    if (best.index < 0) return -1;
    if (std::sqrt(best.distance) > maxDistance) return -1;
    return best.index;
}

int GridQueries::RandomActiveNeighbour(const VoxelData& data, glm::ivec3 length, int voxel) {
    static constexpr glm::ivec3 Directions[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                 {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    const glm::ivec3 at(GridIndex::To3D(voxel, length.x, length.y));
    int direction = engine::Random::Range(0, 6);
    for (int tries = 0; tries < 6; ++tries, direction = (direction + 1) % 6) {
        const glm::ivec3 n = at + Directions[direction];
        if (n.x < 0 || n.y < 0 || n.z < 0 || n.x >= length.x || n.y >= length.y || n.z >= length.z) continue;
        const int index = GridIndex::To1D(n, length);
        if (index < 0 || index >= data.Blocks.Length()) continue;
        if (data.Blocks[static_cast<std::size_t>(index)].active) return index;
    }
    return -1;
}

glm::vec3 GridQueries::MinPosition(std::span<const Pelmaro::Voxel> array) {
    glm::vec3 m = array.front().Position;
    for (const auto& voxel : array.subspan(1)) m = glm::min(m, voxel.Position);
    return m;
}

} // namespace Trelvik
