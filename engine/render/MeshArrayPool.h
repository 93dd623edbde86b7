#pragma once
// Spare mesh arrays, kept for the next big mesh of about the same size. A voxel object rebuilds its
// mesh after every blast; the arrays of the mesh it drops are handed to the next build instead of
// going back to the system, so a warm rebuild writes into pages it already has (fresh pages cost a
// fault each, more than the writing itself). Whatever is held goes back at a scene change.
//
//   auto mesh = engine::MeshArrayPool::NewMesh();   // its arrays come back here when its last owner lets go
//   std::vector<glm::vec3> positions = engine::MeshArrayPool::Take<glm::vec3>(count);
//   ... write all `count` positions (a reused array holds the values of its last mesh) ...
//   mesh->SetVertices(std::move(positions));
//   engine::MeshArrayPool::ReleaseAll();            // the world calls it at every scene change
//
// Thread-safe: builds lay arrays out on workers, and a mesh may be let go on any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Mesh;
struct PackedMesh;

class MeshArrayPool {
public:
    /// Arrays smaller than this are not kept: the heap serves them from pages it has anyway.
    static constexpr std::size_t MinBytes = std::size_t(64) << 10;
    /// Bytes held at most; the oldest arrays are let go first.
    static constexpr std::size_t MaxHeldBytes = std::size_t(256) << 20;

    /// An array of exactly `count` elements. A kept one (room for `count`, at most about twice that)
    /// comes with the values of its last use, so the caller writes every element; a new one is zeroed.
    /// T: glm::vec2, glm::vec3, glm::vec4, std::uint32_t, std::uint16_t or PackedMesh::Vertex.
    template <class T> static std::vector<T> Take(std::size_t count);
    /// Keeps `values` for a later Take (or frees it when too small or when the pool is full).
    template <class T> static void Give(std::vector<T>&& values);

    /// A packed mesh whose vertex and index arrays (of these sizes, contents unset) come from the pool.
    static PackedMesh TakePacked(std::size_t vertices, std::size_t indices);
    /// Keeps the arrays of a packed mesh no longer needed, as Give.
    static void GivePacked(PackedMesh&& packed);

    /// A new mesh whose arrays are given to the pool when its last owner lets it go.
    static std::shared_ptr<Mesh> NewMesh();

    /// Frees every array held.
    static void ReleaseAll();
    /// Bytes of the arrays held now.
    static std::size_t HeldBytes();
};

} // namespace engine
