/*
 * Stores colours as runs of four consecutive shades and picks among them by hashing cell
 * positions. Add appends a run and returns its first index, Shade and Grain turn that into palette
 * indices, and WriteTo passes the list on. Noise depends on just the cell, seed and salt, so
 * drawing order does not affect it.
 */
#include "tools/level-gen/LevelPalette.h"

#include <glm/common.hpp>

#include <stdexcept>

namespace levelgen {

namespace {
/// How much each shade takes of the base colour, and what it adds (the highlight lifts dark bases).
constexpr float kScale[LevelPalette::kShades] = {0.64f, 0.83f, 1.0f, 1.1f};
constexpr float kLift[LevelPalette::kShades] = {0, 0, 0, 14};

std::uint32_t Hash(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}
} // namespace

Material LevelPalette::Add(glm::u8vec3 base) {
    // Checked before anything is appended: 63 materials fill 252 entries, and a 64th would need
    // 256, so it throws and leaves the palette unchanged.
    if (colours.size() + kShades > 255) throw std::length_error("a level palette holds at most 255 colours");
    Material material{static_cast<std::uint8_t>(colours.size() + 1)};
    for (int step = 0; step < kShades; ++step) {
        glm::vec3 c = glm::clamp(glm::vec3(base) * kScale[step] + kLift[step], 0.0f, 255.0f);
        // Adding 0.5 makes the truncating conversion round: a base channel of 186 gives 119 at
        // step 0 and 219 at step 3.
        colours.emplace_back(glm::u8vec3(c + 0.5f), 255);
    }
    return material;
}

std::uint8_t LevelPalette::Shade(Material material, int step) const {
    return static_cast<std::uint8_t>(material.first + glm::clamp(step, 0, kShades - 1));
}

float LevelPalette::Noise(glm::ivec3 p, std::uint32_t salt) const {
    std::uint32_t h = Hash(seed ^ salt * 0x9e3779b9U);
    h = Hash(h ^ static_cast<std::uint32_t>(p.x) * 0x85ebca6bU);
    h = Hash(h ^ static_cast<std::uint32_t>(p.y) * 0xc2b2ae35U);
    h = Hash(h ^ static_cast<std::uint32_t>(p.z) * 0x27d4eb2fU);
    // The upper 24 bits fit a float exactly, which keeps the result below 1.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

float LevelPalette::SmoothNoise(glm::ivec3 p, float scale, std::uint32_t salt) const {
    const glm::vec3 q = glm::vec3(p) / scale;
    const glm::ivec3 base(glm::floor(q));
    // Floor rather than truncation keeps the fraction in 0..1 for negative cells too.
    const glm::vec3 t = glm::smoothstep(0.0f, 1.0f, q - glm::floor(q));
    float sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::ivec3 o{corner & 1, (corner >> 1) & 1, corner >> 2};
        // Each axis takes t or 1 - t, so the eight weights add up to one.
        const glm::vec3 w = glm::mix(1.0f - t, t, glm::vec3(o));
        sum += w.x * w.y * w.z * Noise(base + o, salt);
    }
    return sum;
}

std::uint8_t LevelPalette::Grain(Material material, glm::ivec3 p) const {
    float n = Noise(p);
    return Shade(material, n < 0.14f ? 1 : n > 0.84f ? 3 : 2);
}

void LevelPalette::WriteTo(Pelmaro::VoxWriter& writer) const {
    for (std::size_t i = 0; i < colours.size(); ++i) writer.SetColor(static_cast<int>(i), colours[i]);
}

} // namespace levelgen
