#pragma once
// The colours of one level: a few materials (stone, roof tiles, glass ...), each a ramp of four
// shades from shadow to highlight, so the builders can give surfaces grain, mortar lines and edges
// instead of flat blocks. Shade picks are hashed from the cell and a fixed seed, so the same build
// writes the same file.
//
//   levelgen::LevelPalette palette(7);
//   auto brick = palette.Add({186, 92, 70});
//   canvas.Set(p, palette.Grain(brick, p));           // mostly base, some lighter and darker cells
//   canvas.Set(p, palette.Shade(brick, 0));           // mortar
#include "vox_format/VoxWriter.h"

#include <glm/vec3.hpp>
#include <glm/gtc/type_precision.hpp>

#include <cstdint>
#include <vector>

namespace levelgen {

/// A material: the palette index of its darkest shade; the next three are lighter.
struct Material {
    std::uint8_t first = 0;
};

class LevelPalette {
public:
    static constexpr int kShades = 4;

    explicit LevelPalette(std::uint32_t seed) : seed(seed) {}

    /// Adds a material around `base` (shade 2); fails when the palette's 255 colours are used up.
    Material Add(glm::u8vec3 base);
    /// Shade 0 (shadow, mortar, frames) .. 3 (highlight); other steps are clamped.
    std::uint8_t Shade(Material material, int step) const;
    /// Surface grain: mostly the base shade, with scattered lighter and darker cells.
    std::uint8_t Grain(Material material, glm::ivec3 p) const;
    /// A number 0..1 from the cell and the level's seed (the same every run).
    float Noise(glm::ivec3 p, std::uint32_t salt = 0) const;
    /// Noise that varies smoothly over `scale` cells: blotches of weathering, rock strata.
    float SmoothNoise(glm::ivec3 p, float scale, std::uint32_t salt = 0) const;

    int ColourCount() const { return static_cast<int>(colours.size()); }
    /// Colour i serves palette index i + 1.
    const std::vector<glm::u8vec4>& Colours() const { return colours; }
    /// Writes every colour into the writer's palette (entry i serves index i + 1).
    void WriteTo(Pelmaro::VoxWriter& writer) const;

private:
    std::uint32_t seed;
    std::vector<glm::u8vec4> colours;
};

} // namespace levelgen
