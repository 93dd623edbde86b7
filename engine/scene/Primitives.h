#pragma once
// The built-in shapes: a unit cube object with its mesh, renderer and box collider, as the
// destruction code makes for debris and scenes name for floors and props.
//
//   engine::GameObject& cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
//   cube.transform().SetLocalScale({20, 1, 20});       // a floor
#include <memory>
#include <string>

namespace engine {

class GameObject;
class Mesh;

enum class PrimitiveType { Cube };

/// A new object named after the shape, at the root of the active scene, centred at the origin, size 1.
GameObject& CreatePrimitive(PrimitiveType type);

/// The shared mesh of a built-in shape by asset name ("builtin/Cube"), or null (error logged) for an
/// unknown name. The mesh is shared: copy it (MeshFilter::mesh()) before editing.
std::shared_ptr<Mesh> BuiltinMesh(const std::string& name);

} // namespace engine
