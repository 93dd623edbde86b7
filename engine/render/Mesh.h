#pragma once
// A triangle mesh on the CPU side: positions, triangle indices (16- or 32-bit), vertex colours, one UV
// channel, normals and bounds. The renderer uploads it whenever Version() has moved since its last
// upload, so every change bumps the version; colliders read the same arrays.
//
//   auto mesh = std::make_shared<engine::Mesh>();
//   mesh->SetIndexFormat(engine::IndexFormat::UInt32);
//   mesh->SetVertices(positions);
//   mesh->SetIndices(triangles);   // three indices per triangle, each below VertexCount()
//   mesh->SetColors(colours);
//   mesh->RecalculateBounds();
//   mesh->RecalculateNormals();
//
// Setters that would leave the mesh unrenderable (an index past the last vertex, a per-vertex array of
// the wrong length, an index too large for the 16-bit format) log an error and change nothing.
#include "engine/core/Object.h"
#include "engine/render/Bounds.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

/// Width of the triangle indices when the mesh goes to the GPU.
enum class IndexFormat { UInt16, UInt32 };

struct PackedMesh;

class Mesh : public Object {
public:
    Mesh() = default;
    explicit Mesh(std::string name) { SetName(std::move(name)); }

    /// Empties every array and resets the bounds; keeps the index format and the name.
    void Clear();

    /// Replaces the vertex positions.
    void SetVertices(std::span<const glm::vec3> positions);
    void SetVertices(std::vector<glm::vec3>&& positions);
    const std::vector<glm::vec3>& Vertices() const { return vertices; }
    /// Number of vertex positions.
    int VertexCount() const { return static_cast<int>(vertices.size()); }

    /// Chooses 16- or 32-bit indices. Refused (error logged) for 16 bits while an index is above 65535.
    bool SetIndexFormat(IndexFormat format);
    IndexFormat GetIndexFormat() const { return indexFormat; }

    /// Replaces the triangle indices (three per triangle). Refused when the count is not a multiple of
    /// three, an index is negative or not below VertexCount(), or too large for the index format.
    bool SetIndices(std::span<const std::uint32_t> values);
    bool SetIndices(std::span<const int> values);
    bool SetIndices(std::vector<std::uint32_t>&& values);
    /// SetIndices for indices whose largest value the caller has established (a mesh builder that
    /// checked every quad's indices on its worker): the same checks, without a pass over the values.
    bool SetIndices(std::vector<std::uint32_t>&& values, std::uint32_t largest);
    /// The indices, stored as 32-bit values whatever the format.
    const std::vector<std::uint32_t>& Indices() const { return indices; }

    /// Per-vertex colours; empty or exactly VertexCount() entries.
    bool SetColors(std::span<const glm::vec4> values);
    bool SetColors(std::vector<glm::vec4>&& values);
    /// The per-vertex colours (made from the quad colours on the first read after SetQuadColors).
    const std::vector<glm::vec4>& Colors() const;
    /// UV channel 0; empty or exactly VertexCount() entries.
    bool SetUVs(std::span<const glm::vec2> values);
    bool SetUVs(std::vector<glm::vec2>&& values);
    /// UV channel 0 (made on the first read after SetQuadCornerUVs).
    const std::vector<glm::vec2>& UVs() const;

    /// For a mesh of separate quads (vertices 4q..4q+3 form quad q), as the voxel mesher makes them:
    /// colour q for the four vertices of quad q. The same as SetColors with each value four times,
    /// kept at a quarter of the size: Colors() spells them out when first read (on the main thread,
    /// like every other change). Refused unless there are VertexCount() / 4 values, VertexCount()
    /// being a multiple of four.
    bool SetQuadColors(std::vector<glm::vec4>&& perQuad);
    /// The quad colours, or empty when the colours were set per vertex.
    const std::vector<glm::vec4>& QuadColors() const { return quadColors; }
    /// For a mesh of separate quads: UVs (0, 0), (0, 1), (1, 0), (1, 1) on every quad, as SetUVs with
    /// that pattern would set them, spelt out only when UVs() is first read. Refused unless
    /// VertexCount() is a multiple of four.
    bool SetQuadCornerUVs();
    /// Whether the UVs are the corner pattern of SetQuadCornerUVs.
    bool HasQuadCornerUVs() const { return quadCornerUVs; }
    /// Per-vertex normals; empty or exactly VertexCount() entries.
    bool SetNormals(std::span<const glm::vec3> values);
    bool SetNormals(std::vector<glm::vec3>&& values);
    /// The normals (made on the first read after SetQuadNormalsOnRead).
    const std::vector<glm::vec3>& Normals() const;
    /// The normals RecalculateQuadNormals would set now, bit for bit, made only when Normals() is
    /// first read (on the main thread, like every other change): drawing and colliders need none.
    /// Cleared by any later change of the vertices, indices or normals.
    void SetQuadNormalsOnRead();
    /// Whether the normals are still to be made on their first read.
    bool NormalsOnRead() const { return normalsOnRead; }

    /// The box around the vertices as last computed or set.
    const Bounds& GetBounds() const { return bounds; }
    void SetBounds(const Bounds& value);
    /// Sets the bounds to the box around all vertex positions (a zero box when there are none).
    void RecalculateBounds();
    /// Sets every vertex normal to the normalised, area-weighted sum of the normals of the triangles
    /// that use it; a vertex no triangle uses gets (0, 0, 0).
    void RecalculateNormals();
    /// RecalculateNormals for meshes made of separate quads (vertices 4q..4q+3 used only by indices
    /// 6q..6q+5, as the voxel mesher lays them out): the same values, bit for bit, without the
    /// whole-mesh scatter. Any other layout takes RecalculateNormals.
    void RecalculateQuadNormals();

    /// What RecalculateBounds sets, for positions not (yet) in a mesh: a mesh's arrays can be laid out
    /// and finished on a worker, then handed over whole.
    static Bounds BoundsOf(std::span<const glm::vec3> positions);
    /// The smallest and largest coordinates of the positions (the corners of BoundsOf); false for none.
    static bool MinMaxOf(std::span<const glm::vec3> positions, glm::vec3& lo, glm::vec3& hi);
    /// What RecalculateQuadNormals sets for these arrays, bit for bit, when they are separate quads;
    /// false (and `out` untouched) for any other layout. `out` is resized to the vertex count and
    /// every element written, so an array of that size already is used as it stands.
    static bool QuadNormalsOf(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices,
                              std::vector<glm::vec3>& out);

    /// What QuadNormalsOf gives the four vertices `corners` of one separate quad whose indices
    /// (relative to its first vertex) are 0, 1, 3, 3, 2, 0 (`up`) or 0, 3, 1, 3, 0, 2: the voxel
    /// mesher's two layouts, so that a mesher can write the normals as it lays the quads out.
    static void MesherQuadNormals(const glm::vec3* corners, bool up, glm::vec3* out);
    /// What QuadNormalsOf gives the four vertices `corners` of one separate quad whose six indices,
    /// relative to its first vertex, are `relative` (each 0..3).
    static void SeparateQuadNormals(const glm::vec3* corners, const std::uint32_t* relative, glm::vec3* out);
    /// Whether the indices make separate quads over these many vertices: a multiple of four, six
    /// indices per quad, those of quad q all among its vertices 4q..4q+3.
    static bool SeparateQuads(std::size_t vertexCount, std::span<const std::uint32_t> indices);

    /// Hands over the drawing form of the mesh as it stands now (what PackedMesh::Pack makes of it,
    /// made on the worker that built the arrays), so that an upload only copies bytes. Kept until the
    /// next change or until the renderer takes it.
    void SetPackedForm(std::shared_ptr<PackedMesh> packed);
    /// The packed form handed over for the mesh as it stands, or null.
    const PackedMesh* PackedForm() const;
    /// PackedForm, let go by the mesh: the renderer takes it once the bytes are on the GPU.
    std::shared_ptr<PackedMesh> TakePackedForm() const;

    /// Grows by at least one on every change; the renderer re-uploads when it differs from its copy.
    std::uint64_t Version() const { return version; }

private:
    friend class MeshArrayPool; // takes the arrays of a mesh it made back when the mesh goes

    /// What RecalculateNormals sets for these arrays.
    static std::vector<glm::vec3> NormalsOf(std::span<const glm::vec3> vertices,
                                            std::span<const std::uint32_t> indices);
    bool AcceptIndices(std::span<const std::uint32_t> values, std::int64_t largest) const;
    bool AcceptPerVertex(std::size_t count, const char* what) const;
    void Touch() { ++version; }

    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    mutable std::vector<glm::vec4> colors; ///< made from quadColors on first read when those are set
    mutable std::vector<glm::vec2> uvs;    ///< made on first read when quadCornerUVs is set
    std::vector<glm::vec4> quadColors;
    bool quadCornerUVs = false;
    mutable std::vector<glm::vec3> normals; ///< made on first read when normalsOnRead is set
    mutable bool normalsOnRead = false;
    mutable std::shared_ptr<PackedMesh> packedForm; ///< valid while packedVersion == version
    std::uint64_t packedVersion = 0;
    Bounds bounds;
    IndexFormat indexFormat = IndexFormat::UInt16;
    std::uint64_t version = 0;
};

} // namespace engine
