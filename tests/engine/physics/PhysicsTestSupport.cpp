/*
 * Builds the scenes used by the physics tests. The harness adds a PhysicsWorld to its world, and
 * its helpers create an object, place it, give it a collider and, for a positive mass, a
 * Rigidbody. The two mesh builders fill positions and indices by hand and hand them to a Mesh in a
 * fixed order: index format, vertices, then indices.
 */
#include "tests/engine/physics/PhysicsTestSupport.h"

#include "engine/render/Mesh.h"

#include <array>

namespace physics_test {

PhysicsHarness::PhysicsHarness(float frameTime) : EngineHarness(frameTime) {
    auto service = std::make_unique<engine::PhysicsWorld>();
    // The plain pointer is taken before the move, which empties `service`. The world owns the
    // PhysicsWorld from then on, and physicsWorld merely refers to it.
    physicsWorld = service.get();
    world().AddService(std::move(service));
}

engine::GameObject& PhysicsHarness::Box(const char* name, glm::vec3 position, glm::vec3 size, float mass) {
    auto& go = Create(name);
    go.transform().SetPosition(position);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    // Without a mass there is no Rigidbody, which leaves the collider static.
    if (mass > 0.0f) go.AddComponent<engine::Rigidbody>().SetMass(mass);
    return go;
}

engine::GameObject& PhysicsHarness::Ball(const char* name, glm::vec3 position, float radius, float mass) {
    auto& go = Create(name);
    go.transform().SetPosition(position);
    go.AddComponent<engine::SphereCollider>().SetRadius(radius);
    if (mass > 0.0f) go.AddComponent<engine::Rigidbody>().SetMass(mass);
    return go;
}

engine::GameObject& PhysicsHarness::TriangleFloor(float height, int cells) {
    auto& go = Create("Floor");
    go.transform().SetPosition({0.0f, height, 0.0f});
    go.AddComponent<engine::MeshCollider>().SetSharedMesh(GridMesh(cells));
    return go;
}

// Every cell gets all six faces with their own corners, 24 vertices and 36 indices, even where two
// cells touch. Neighbours therefore produce coinciding faces inside the solid.
std::shared_ptr<engine::Mesh> VoxelMesh(const std::vector<glm::ivec3>& cells) {
    // Each face: a corner and two edge directions, wound outwards.
    struct Face {
        // The cross product of u and v points out of the cube; for +x it is y × z = x. Swapping
        // the two would turn the face inwards.
        glm::vec3 origin, u, v;
    };
    static const std::array<Face, 6> faces{{
        {{0.5f, -0.5f, -0.5f}, {0, 1, 0}, {0, 0, 1}},  // +x
        {{-0.5f, -0.5f, -0.5f}, {0, 0, 1}, {0, 1, 0}}, // -x
        {{-0.5f, 0.5f, -0.5f}, {0, 0, 1}, {1, 0, 0}},  // +y
        {{-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}}, // -y
        {{-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}},  // +z
        {{-0.5f, -0.5f, -0.5f}, {0, 1, 0}, {1, 0, 0}}, // -z
    }};
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    for (const glm::ivec3& cell : cells) {
        for (const Face& f : faces) {
            // Read before the insert, so it is the index of this face's first corner.
            auto base = static_cast<std::uint32_t>(positions.size());
            glm::vec3 o = glm::vec3(cell) + f.origin;
            positions.insert(positions.end(), {o, o + f.u, o + f.u + f.v, o + f.v});
            // Two triangles share the diagonal from o to o + u + v and keep the winding of the
            // face.
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    // 16-bit indices end at 65535, which 2731 cells already pass with 65544 vertices. The format
    // goes first because SetIndices refuses indices it cannot hold, and the vertices come before
    // the indices because those are checked against the vertex count.
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

std::shared_ptr<engine::Mesh> GridMesh(int cells) {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    // Centres the grid: 12 cells run from -6 to 6, and 3 cells from -1.5 to 1.5.
    float half = cells * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) positions.push_back({x - half, 0.0f, z - half});
    // Vertices lie row by row with cells + 1 in each row, so for 2 cells at(1, 2) is 2 * 3 + 1 =
    // 7.
    auto at = [cells](int x, int z) { return static_cast<std::uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                           at(x + 1, z + 1), at(x + 1, z)});
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

} // namespace physics_test
