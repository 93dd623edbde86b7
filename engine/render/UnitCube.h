#pragma once
// The platform's unit cube: centred on the origin, size 1, 24 vertices (four per face, so each face
// has its own normal), UVs per face, no colours. Every call makes a new mesh, so an object may
// colour its own cube without changing others.
//
//   object.AddComponent<engine::MeshFilter>().sharedMesh = engine::CreateUnitCubeMesh();
//   object.AddComponent<engine::MeshRenderer>();
#include <memory>

namespace engine {

class Mesh;

/// A new unit cube mesh (16-bit indices, normals, UVs, bounds set).
std::shared_ptr<Mesh> CreateUnitCubeMesh();

} // namespace engine
