#pragma once
// Holds the mesh a MeshRenderer on the same object draws (and a MeshCollider may use).
//
//   auto& filter = object.AddComponent<engine::MeshFilter>();
//   filter.sharedMesh = engine::CreateUnitCubeMesh();
//   filter.mesh()->SetColors(colours);   // edits this object's own copy, never a shared mesh
#include "engine/core/Component.h"

#include <memory>

namespace engine {

class Mesh;

class MeshFilter : public Component {
public:
    /// The mesh drawn; may be shared between many objects.
    std::shared_ptr<Mesh> sharedMesh;

    /// This object's own mesh: on first use the shared mesh is copied, so that changing the result
    /// (colours, vertices) never changes other objects drawing the same mesh. Null when there is
    /// no mesh at all.
    std::shared_ptr<Mesh> mesh();

private:
    const Mesh* ownCopy = nullptr; // the copy mesh() made, still in sharedMesh while it stays there
};

/// A copy of `source`'s arrays, index format and bounds in a new mesh.
std::shared_ptr<Mesh> CloneMesh(const Mesh& source);

} // namespace engine
