#pragma once
// Scenes for the physics tests: a harness whose every frame is one physics step, and the meshes the
// game feeds its colliders (voxel pieces, a triangle floor).
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/EngineHarness.h"

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class Mesh;
}

namespace physics_test {

/// A World with a PhysicsWorld; Step(n) runs n frames of exactly one physics step each.
class PhysicsHarness : public testing_support::EngineHarness {
public:
    explicit PhysicsHarness(float frameTime = 0.02f);
    engine::PhysicsWorld& physics() { return *physicsWorld; }

    /// A box collider object at `position`; with `mass` > 0 it also gets a dynamic body.
    engine::GameObject& Box(const char* name, glm::vec3 position, glm::vec3 size, float mass = 0.0f);
    /// A sphere collider object, with a body when `mass` > 0.
    engine::GameObject& Ball(const char* name, glm::vec3 position, float radius, float mass = 0.0f);
    /// A static non-convex mesh floor with its top at y = `height`, `cells` × `cells` unit quads.
    engine::GameObject& TriangleFloor(float height = 0.0f, int cells = 12);

private:
    engine::PhysicsWorld* physicsWorld = nullptr;
};

/// Closed cube faces of unit voxels centred on the given integer cells.
std::shared_ptr<engine::Mesh> VoxelMesh(const std::vector<glm::ivec3>& cells);
/// A flat grid of `cells` × `cells` unit quads (two triangles each) at y = 0, centred on the origin.
std::shared_ptr<engine::Mesh> GridMesh(int cells);

} // namespace physics_test
