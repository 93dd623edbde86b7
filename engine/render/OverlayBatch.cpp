/*
 * Collects overlay triangles into one vertex and one index array, with commands that split the
 * indices into runs of one texture. Drawing order is the order of the calls, so just neighbouring
 * shapes share a run.
 */
#include "engine/render/OverlayBatch.h"

namespace engine {

void OverlayBatch::Extend(const Texture* texture, std::uint32_t count) {
    // Must run after the indices are appended, since the start is found by subtracting count: a
    // quad and a triangle with one texture give run 0 to 8, and a quad with another starts at 15 -
    // 6 = 9.
    if (commands.empty() || commands.back().texture != texture)
        commands.push_back({texture, static_cast<std::uint32_t>(indices.size()) - count, 0});
    commands.back().indexCount += count;
}

void OverlayBatch::AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color color,
                           const Texture* texture) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    // uvMin belongs to the top-left corner: the top of the rectangle is max.y.
    vertices.push_back({{min.x, max.y}, {uvMin.x, uvMin.y}, color});
    vertices.push_back({{max.x, max.y}, {uvMax.x, uvMin.y}, color});
    vertices.push_back({{max.x, min.y}, {uvMax.x, uvMax.y}, color});
    vertices.push_back({{min.x, min.y}, {uvMin.x, uvMax.y}, color});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    Extend(texture, 6);
}

void OverlayBatch::AddTriangle(const OverlayVertex& a, const OverlayVertex& b, const OverlayVertex& c,
                               const Texture* texture) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    for (std::uint32_t i : {0u, 1u, 2u}) indices.push_back(base + i);
    Extend(texture, 3);
}

void OverlayBatch::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
}

} // namespace engine
