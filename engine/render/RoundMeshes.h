#pragma once
// Round built-in shapes for props (a bomb's body and fuse): a sphere of diameter 1 and a cylinder of
// diameter 1 and height 1 along y, both centred on the origin, with smooth normals and UVs.
//
//   object.AddComponent<engine::MeshFilter>().sharedMesh = engine::CreateUnitSphereMesh();
#include <memory>

namespace engine {

class Mesh;

/// A UV sphere of radius 0.5 with `rings` bands from pole to pole and `segments` around.
std::shared_ptr<Mesh> CreateUnitSphereMesh(int rings = 16, int segments = 24);
/// A closed cylinder of radius 0.5 from y = -0.5 to 0.5 with `segments` around.
std::shared_ptr<Mesh> CreateUnitCylinderMesh(int segments = 20);

} // namespace engine
