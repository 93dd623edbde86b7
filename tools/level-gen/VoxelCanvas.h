#pragma once
// A dense block of palette indices that the level builders draw into (0 = empty cell), with the
// few solid shapes a building is made of. Axes are the model file's: x and y across, z up.
//
//   levelgen::VoxelCanvas canvas({16, 16, 16});
//   canvas.Box({0, 0, 0}, {16, 16, 2}, stone);                          // a slab
//   canvas.Cylinder({8, 8}, 5.5f, 2, 14, [&](glm::ivec3) { return brick; });
//   canvas.BeginPart("Crate 2", true);                                  // later cells: a loose piece
//   Pelmaro::VoxWriter writer = canvas.ToWriter(palette, "crates");   // one model per part
#include "vox_format/VoxWriter.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vector_relational.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace levelgen {

class LevelPalette;

/// A piece of the structure that the level scene stands as a voxel object of its own: model i of
/// the file is part i. Loose parts get a rigid body, so a blast can push them over.
struct CanvasPart {
    std::string name;
    bool loose = false;
    glm::ivec3 lo{0};   ///< lowest corner of the part's cells, in canvas cells
    glm::ivec3 size{0}; ///< extents of the part's cells (its model's size)
    int voxels = 0;
};

class VoxelCanvas {
public:
    /// An empty canvas; every extent 1..255 (the VOX format stores cells as bytes).
    explicit VoxelCanvas(glm::ivec3 size);

    glm::ivec3 Size() const { return size; }
    bool Contains(glm::ivec3 p) const;
    /// The cell's palette index, 0 when empty or outside.
    std::uint8_t At(glm::ivec3 p) const;
    /// Sets a cell; cells outside the canvas are ignored, so shapes may run over the edge. The cell
    /// goes to the part begun last (an empty cell leaves every part).
    void Set(glm::ivec3 p, std::uint8_t colour);
    /// Cells set from now on belong to a new part. Without a call the canvas is one fixed part.
    void BeginPart(std::string name, bool loose);
    /// The parts that hold cells, in the order they were begun, with their boxes.
    std::vector<CanvasPart> Parts() const;
    /// Number of filled cells.
    int Count() const;

    /// Calls `colourOf(p)` for every cell of [lo, hi) and stores what it returns; 0 leaves the cell.
    template <class ColourOf> void Fill(glm::ivec3 lo, glm::ivec3 hi, ColourOf&& colourOf) {
        for (int z = lo.z; z < hi.z; ++z)
            for (int y = lo.y; y < hi.y; ++y)
                for (int x = lo.x; x < hi.x; ++x)
                    if (std::uint8_t c = colourOf(glm::ivec3{x, y, z})) Set({x, y, z}, c);
    }
    /// Fills [lo, hi) with one colour (0 empties it).
    void Box(glm::ivec3 lo, glm::ivec3 hi, std::uint8_t colour);
    /// Empties [lo, hi): doors, windows, arches.
    void Clear(glm::ivec3 lo, glm::ivec3 hi) { Box(lo, hi, 0); }

    /// An upright cylinder of cells whose centres lie within `radius` of `centre` (x, y), from z0 to
    /// z1 (exclusive); `wall` > 0 keeps only a shell that thick.
    template <class ColourOf>
    void Cylinder(glm::vec2 centre, float radius, int z0, int z1, ColourOf&& colourOf, float wall = 0) {
        const int r = static_cast<int>(radius) + 1;
        const glm::ivec3 lo{static_cast<int>(centre.x) - r, static_cast<int>(centre.y) - r, z0};
        const glm::ivec3 hi{static_cast<int>(centre.x) + r + 2, static_cast<int>(centre.y) + r + 2, z1};
        Fill(lo, hi, [&](glm::ivec3 p) -> std::uint8_t {
            float d = glm::length(glm::vec2(p.x, p.y) - centre);
            if (d > radius || (wall > 0 && d <= radius - wall)) return 0;
            return colourOf(p);
        });
    }

    /// Every cell whose centre lies inside the ellipsoid.
    template <class ColourOf> void Ellipsoid(glm::vec3 centre, glm::vec3 radii, ColourOf&& colourOf) {
        const glm::ivec3 lo = glm::ivec3(centre - radii) - 1, hi = glm::ivec3(centre + radii) + 2;
        Fill(lo, hi, [&](glm::ivec3 p) -> std::uint8_t {
            glm::vec3 d = (glm::vec3(p) - centre) / radii;
            return glm::dot(d, d) <= 1.0f ? colourOf(p) : 0;
        });
    }

    /// Every cell within `radius` of the segment a-b: limbs, beams, cables.
    template <class ColourOf> void Capsule(glm::vec3 a, glm::vec3 b, float radius, ColourOf&& colourOf) {
        const glm::ivec3 lo = glm::ivec3(glm::min(a, b) - radius) - 1;
        const glm::ivec3 hi = glm::ivec3(glm::max(a, b) + radius) + 2;
        const glm::vec3 ab = b - a;
        const float length2 = glm::max(glm::dot(ab, ab), 1e-6f);
        Fill(lo, hi, [&](glm::ivec3 p) -> std::uint8_t {
            glm::vec3 ap = glm::vec3(p) - a;
            float t = glm::clamp(glm::dot(ap, ab) / length2, 0.0f, 1.0f);
            glm::vec3 d = ap - ab * t;
            return glm::dot(d, d) <= radius * radius ? colourOf(p) : 0;
        });
    }

    /// The model as a VOX file: the palette and one model per part (a single part is one model of
    /// the canvas size), each placed in the scene graph where it stands, named `name` (or its part's
    /// name), and lifted so that the canvas base stands at height 0.
    Pelmaro::VoxWriter ToWriter(const LevelPalette& palette, const std::string& name) const;

private:
    int Index(glm::ivec3 p) const { return p.x + size.x * (p.y + size.y * p.z); }
    /// The parts that hold cells; `modelOfPart` (when given) maps each begun part to its place in
    /// the result, or -1.
    std::vector<CanvasPart> CollectParts(std::vector<int>* modelOfPart) const;

    glm::ivec3 size;
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> partOf; ///< index into `partNames`, per cell
    std::vector<std::pair<std::string, bool>> partNames{{"", false}};
};

} // namespace levelgen
