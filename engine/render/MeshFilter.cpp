/*
 * Copies a mesh array by array, and lets a filter swap a shared mesh for a private copy the first
 * time it is asked for an editable one.
 */
#include "engine/render/MeshFilter.h"

#include "engine/render/Mesh.h"

namespace engine {

std::shared_ptr<Mesh> CloneMesh(const Mesh& source) {
    auto copy = std::make_shared<Mesh>(source.GetName());
    copy->SetIndexFormat(IndexFormat::UInt32);
    copy->SetVertices(std::span<const glm::vec3>(source.Vertices()));
    copy->SetIndices(std::span<const std::uint32_t>(source.Indices()));
    copy->SetIndexFormat(source.GetIndexFormat());
    // Kept in the source's own form: quad colours and corner UVs stay a quarter and nothing.
    if (!source.QuadColors().empty())
        copy->SetQuadColors(std::vector<glm::vec4>(source.QuadColors()));
    else
        copy->SetColors(source.Colors());
    if (source.HasQuadCornerUVs())
        copy->SetQuadCornerUVs();
    else
        copy->SetUVs(source.UVs());
    copy->SetNormals(source.Normals());
    copy->SetBounds(source.GetBounds());
    return copy;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!sharedMesh) return nullptr;
    // The copy is recognised by its address. Once another mesh is assigned to sharedMesh the
    // addresses differ, and the next call copies that one; repeated calls return the same copy.
    if (sharedMesh.get() != ownCopy) {
        sharedMesh = CloneMesh(*sharedMesh);
        ownCopy = sharedMesh.get();
    }
    return sharedMesh;
}

} // namespace engine
