/*
 * Picks palette shades for wall and roof cells from their position alone, and tests cells against
 * the faces of a box.
 */
#include "tools/level-gen/Surfaces.h"

namespace levelgen {

namespace {
// Rounds down where plain `/` rounds toward zero, so patterns run on evenly below 0: FloorDiv(-1,
// 4) is -((1 + 3) / 4) = -1. b must be positive.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}
} // namespace

std::uint8_t Brick(const LevelPalette& palette, Material material, int along, int z, int course, int length) {
    int row = FloorDiv(z, course);
    int shifted = along + (row % 2) * (length / 2);
    // Without `course > 1`, one-cell courses would be mortar throughout, since FloorMod(z, 1) is 0
    // for each z.
    if (FloorMod(z, course) == course - 1 && course > 1) return palette.Shade(material, 1);
    if (FloorMod(shifted, length) == 0) return palette.Shade(material, 1);
    // One shade per brick, with a little grain so large walls do not look printed.
    float n = palette.Noise({FloorDiv(shifted, length), row, 0}, 17);
    if (palette.Noise({along, z, 1}, 3) < 0.06f) return palette.Shade(material, 1);
    return palette.Shade(material, n < 0.55f ? 2 : 3);
}

std::uint8_t Tiles(const LevelPalette& palette, Material material, glm::ivec3 p) {
    if (palette.Noise(p, 5) < 0.08f) return palette.Shade(material, 1);
    return palette.Shade(material, FloorMod(p.z, 2) == 0 ? 2 : 3);
}

bool InWall(glm::ivec3 p, glm::ivec3 lo, glm::ivec3 hi, int wall) {
    return p.x < lo.x + wall || p.y < lo.y + wall || p.x >= hi.x - wall || p.y >= hi.y - wall;
}

int FacesTouched(glm::ivec3 p, glm::ivec3 lo, glm::ivec3 hi) {
    int n = 0;
    // Along an axis where the box is one cell thick, a cell counts for both faces.
    for (int a = 0; a < 3; ++a) n += (p[a] == lo[a]) + (p[a] == hi[a] - 1);
    return n;
}

} // namespace levelgen
