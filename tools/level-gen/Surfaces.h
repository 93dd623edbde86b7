#pragma once
// Surface patterns shared by the level builders: brick courses with mortar, roof tile rows and the
// shell test that hollows walls. Each returns a palette index of the material it is given.
#include "tools/level-gen/LevelPalette.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace levelgen {

/// Bricks `length` long in courses `course` high, every other course offset by half a brick; the
/// joints take the mortar shade and each brick one shade of its own. `along` runs along the wall.
std::uint8_t Brick(const LevelPalette& palette, Material material, int along, int z, int course = 2,
                   int length = 4);
/// Brick on an axis-aligned wall: along = x + y (one of them is constant on such a face).
inline std::uint8_t Brick(const LevelPalette& palette, Material material, glm::ivec3 p, int course = 2,
                          int length = 4) {
    return Brick(palette, material, p.x + p.y, p.z, course, length);
}
/// Roof tiles: rows by height, lighter and darker by turns, with grain.
std::uint8_t Tiles(const LevelPalette& palette, Material material, glm::ivec3 p);
/// True when p lies in the outer `wall` cells of the box [lo, hi) (its floor and top excluded).
bool InWall(glm::ivec3 p, glm::ivec3 lo, glm::ivec3 hi, int wall);
/// Number of box faces p lies on (2 or more: an edge or a corner).
int FacesTouched(glm::ivec3 p, glm::ivec3 lo, glm::ivec3 hi);

} // namespace levelgen
