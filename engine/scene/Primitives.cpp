/*
 * Makes the built-in shapes and hands out one shared mesh for each. A mesh is built on first
 * request, given its "builtin/" asset name and kept in a function-local static. CreatePrimitive
 * and BuiltinMesh take the cube from the same place, so editing that mesh would change every
 * object that uses it.
 */
#include "engine/scene/Primitives.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RoundMeshes.h"
#include "engine/render/UnitCube.h"

namespace engine {

namespace {
/// One cube mesh for every primitive cube: debris makes many.
const std::shared_ptr<Mesh>& SharedCube() {
    // The lambda runs once, on the first call. The name set here is what the Mesh writer in
    // EngineComponents.cpp checks for and stores.
    static const std::shared_ptr<Mesh> cube = [] {
        auto mesh = CreateUnitCubeMesh();
        mesh->SetName("builtin/Cube");
        return mesh;
    }();
    return cube;
}
/// A shared round shape, named for files.
std::shared_ptr<Mesh> Named(std::shared_ptr<Mesh> mesh, const char* name) {
    mesh->SetName(name);
    return mesh;
}
} // namespace

GameObject& CreatePrimitive(PrimitiveType type) {
    (void)type; // the cube is the one shape the game uses
    GameObject& object = GameObject::Create("Cube");
    object.AddComponent<MeshFilter>().sharedMesh = SharedCube();
    object.AddComponent<MeshRenderer>().material = Material::DefaultLit();
    object.AddComponent<BoxCollider>();
    return object;
}

std::shared_ptr<Mesh> BuiltinMesh(const std::string& name) {
    if (name == "builtin/Cube") return SharedCube();
    if (name == "builtin/Sphere") {
        // The static sits inside its branch, so no sphere mesh is built until one is asked for.
        static const auto sphere = Named(CreateUnitSphereMesh(), "builtin/Sphere");
        return sphere;
    }
    if (name == "builtin/Cylinder") {
        static const auto cylinder = Named(CreateUnitCylinderMesh(), "builtin/Cylinder");
        return cylinder;
    }
    Log::Error("Unknown built-in mesh \"" + name + "\" (known: builtin/Cube, builtin/Sphere, builtin/Cylinder)");
    return nullptr;
}

} // namespace engine
