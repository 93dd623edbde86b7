/*
 * Builds a sphere and a closed cylinder as indexed triangle meshes. Each function collects
 * vertices and indices in a MeshParts, which then hands them to a new Mesh. Positions around the y
 * axis come from Around, so both shapes share one direction of turn, and the index orders depend
 * on it: reversing it would turn the faces inside out.
 */
#include "engine/render/RoundMeshes.h"

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

namespace {
// The three vertex lists stay the same length because Add pushes to each of them; an index refers
// to the same place in all three.
struct MeshParts {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    // Moves the positions and indices out, so a MeshParts is good for one Build only.
    std::shared_ptr<Mesh> Build(const char* name) {
        auto mesh = std::make_shared<Mesh>(name);
        mesh->SetVertices(std::move(positions));
        mesh->SetIndices(std::move(indices));
        mesh->SetNormals(normals);
        mesh->SetUVs(uvs);
        mesh->RecalculateBounds();
        return mesh;
    }
};

/// Point on the unit circle in the xz plane at fraction `t` of a turn.
glm::vec3 Around(float t) {
    // The turn runs from +x towards +z: t = 0.25 gives (0, 0, 1), apart from rounding.
    const float a = t * 2.0f * Mathf::PI;
    return {std::cos(a), 0.0f, std::sin(a)};
}
} // namespace

std::shared_ptr<Mesh> CreateUnitSphereMesh(int rings, int segments) {
    // Fewer than two rings would leave only the two pole rows, and fewer than three segments would
    // enclose no volume.
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    MeshParts m;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float polar = v * Mathf::PI;
        // The last column repeats the first one's positions with u = 1 instead of 0; without it
        // the last segment would run the texture backwards to 0.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n = Around(u) * std::sin(polar) + glm::vec3(0.0f, std::cos(polar), 0.0f);
            m.Add(n * 0.5f, n, {u, 1.0f - v});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // `b` is the vertex one row below `a`. With 24 segments a row has 25 vertices, so r =
            // 1, s = 2 gives a = 27 and b = 52. At each pole one of the two triangles has no area,
            // as its row is a single point.
            const std::uint32_t a = r * row + s, b = a + row;
            // Counter-clockwise seen from outside (the engine's front faces).
            for (std::uint32_t i : {a, a + 1, b, a + 1, b + 1, b}) m.indices.push_back(i);
        }
    return m.Build("Sphere");
}

std::shared_ptr<Mesh> CreateUnitCylinderMesh(int segments) {
    segments = std::max(segments, 3);
    MeshParts m;
    for (int s = 0; s <= segments; ++s) {
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 n = Around(u);
        m.Add(n * 0.5f + glm::vec3(0, -0.5f, 0), n, {u, 0.0f});
        m.Add(n * 0.5f + glm::vec3(0, 0.5f, 0), n, {u, 1.0f});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        // The wall stores vertices in pairs, bottom then top, so `a` is a bottom vertex, a + 1 the
        // top one above it and a + 2 the next bottom one.
        const std::uint32_t a = 2 * s;
        for (std::uint32_t i : {a, a + 1, a + 2, a + 1, a + 3, a + 2}) m.indices.push_back(i);
    }
    // The caps add their own rim vertices, since their normals point along y while the wall's
    // point outwards.
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 n{0.0f, side, 0.0f};
        const std::uint32_t centre = m.Add(n * 0.5f, n, {0.5f, 0.5f});
        const std::uint32_t first = static_cast<std::uint32_t>(m.positions.size());
        for (int s = 0; s <= segments; ++s) {
            const glm::vec3 c = Around(static_cast<float>(s) / static_cast<float>(segments));
            m.Add(c * 0.5f + n * 0.5f, n, {0.5f + c.x * 0.5f, 0.5f + c.z * 0.5f});
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = first + s, b = a + 1;
            // Seen from outside, the rim runs the opposite way on the two caps, so the top one
            // swaps `a` and `b` to keep its front face outwards.
            if (side > 0.0f)
                for (std::uint32_t i : {centre, b, a}) m.indices.push_back(i);
            else
                for (std::uint32_t i : {centre, a, b}) m.indices.push_back(i);
        }
    }
    return m.Build("Cylinder");
}

} // namespace engine
