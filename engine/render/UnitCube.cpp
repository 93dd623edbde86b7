/*
 * Builds a cube from a table of six faces, each given by its normal and two edge directions. Every
 * face adds four vertices of its own and two triangles, 24 vertices and 36 indices in all.
 */
#include "engine/render/UnitCube.h"

#include "engine/render/Mesh.h"

#include <array>
#include <vector>

namespace engine {

std::shared_ptr<Mesh> CreateUnitCubeMesh() {
    struct Face {
        glm::vec3 normal, u, v; // u × v = normal, so the corners below wind counter-clockwise outside
    };
    const std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    }};
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
    for (const Face& f : faces) {
        // Taken before the corners are added, so it is the index of the face's first vertex: the
        // second face starts at 4 and uses 4, 5, 6, 4, 6, 7.
        auto base = static_cast<std::uint32_t>(positions.size());
        const std::array<glm::vec2, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (glm::vec2 c : corners) {
            // For the +x face, corner (-1, -1) gives position (0.5, -0.5, 0.5) and UV (0, 0).
            positions.push_back(0.5f * (f.normal + c.x * f.u + c.y * f.v));
            normals.push_back(f.normal);
            uvs.push_back((c + 1.0f) * 0.5f);
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    auto mesh = std::make_shared<Mesh>("Cube");
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    mesh->SetNormals(normals);
    mesh->SetUVs(uvs);
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace engine
