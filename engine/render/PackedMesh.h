#pragma once
// The compact form a mesh is drawn from: 12 bytes a vertex (16-bit positions in whole units from a
// per-mesh offset, a code for an axis normal and a corner UV, RGBA8 colour) and 16-bit indices, in
// runs of at most 65536 vertices. A voxel quad costs 60 bytes on the GPU this way instead of 216.
// Only meshes that lose nothing are packed: every position a whole step from the offset, every
// normal along an axis (or none), every UV a corner of the unit square, every colour component a
// multiple of 1/255 (alpha may also be 255 throughout, as voxel grids have it). Any other mesh goes
// up in the full float layout. A mesh builder packs its arrays on the worker that lays them out and
// hands the result to the mesh (Mesh::SetPackedForm); the renderer packs at upload any mesh without
// one; the stats ask what a mesh costs.
//
//   engine::PackedMesh packed;
//   if (engine::PackedMesh::Pack(mesh, packed)) { /* upload packed.vertices, packed.indices */ }
//   std::size_t bytes = engine::PackedMesh::GpuBytes(mesh);
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <glm/vec3.hpp>

namespace engine {

class Mesh;

struct PackedMesh {
    /// One vertex: position minus `offset` (whole numbers 0..65535), the normal and UV code
    /// (bits 0-2: +x -x +y -y +z -z or none, as NormalCode; bit 3: u, bit 4: v), the colour.
    struct Vertex {
        std::uint16_t x, y, z;
        std::uint16_t code;
        std::uint8_t rgba[4];
    };
    static_assert(sizeof(Vertex) == 12);

    /// A run of triangles whose vertices all lie in [firstVertex, firstVertex + 65536): drawn with
    /// its own vertex base so that 16-bit indices reach them.
    struct Run {
        std::size_t firstVertex = 0;
        std::size_t firstIndex = 0;
        std::size_t indexCount = 0;
    };

    /// Bytes per vertex and per index in the full layout (position, normal, colour, UV as floats).
    static constexpr std::size_t FullVertexBytes = 12 * sizeof(float);

    glm::vec3 offset{0.0f};  ///< added to every position
    float alphaScale = 1.0f; ///< colour alpha is multiplied by it (255 for voxel colours)
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices; ///< relative to their run's first vertex
    std::vector<Run> runs;

    /// The normal code of an axis normal, or of none.
    static int NormalCode(const glm::vec3& normal);
    /// The normal a code stands for ((0, 0, 0) for none).
    static glm::vec3 NormalOf(int code);

    /// The arrays of a mesh as it keeps them, for packing before they are in one.
    struct Source {
        std::span<const glm::vec3> positions;
        std::span<const std::uint32_t> indices;
        std::span<const glm::vec3> normals;    ///< empty: none (unless quadNormals)
        std::span<const glm::vec4> colors;     ///< per vertex; empty: white (unless quadColors)
        std::span<const glm::vec4> quadColors; ///< when not empty: one colour per quad, in place of colors
        std::span<const glm::vec2> uvs;        ///< per vertex; empty: (0, 0) (unless cornerUVs)
        bool cornerUVs = false;                ///< the corner pattern of Mesh::SetQuadCornerUVs
        /// The normals are those of Mesh::QuadNormalsOf, made quad by quad here (the arrays must be
        /// separate quads, else nothing is packed).
        bool quadNormals = false;
        /// The smallest coordinates of the positions, when already known.
        std::optional<glm::vec3> low;
    };

    /// Fills `out` (its storage reused) with the packed form of `mesh`; false, `out` unspecified, when
    /// the mesh cannot be packed without a change (see above) or has no vertices.
    static bool Pack(const Mesh& mesh, PackedMesh& out);
    /// Pack for arrays not (yet) in a mesh: the same result as packing a mesh holding them.
    static bool Pack(const Source& source, PackedMesh& out);
    /// Pack in parts, for separate quads with quad colours, corner UVs, quad normals and `low` set
    /// (as the voxel mesher makes them): sizes `out` and sets its offset and runs, and gives the
    /// number of parts (0 for any other source). Each part (a run) is then packed by PackQuadPart, in
    /// any order and on any thread; when every part returns true, `out` is what Pack makes.
    static std::size_t PrepareQuadParts(const Source& source, PackedMesh& out);
    static bool PackQuadPart(const Source& source, std::size_t part, PackedMesh& out);
    /// Bytes the renderer uploads for `mesh`: packed when it can be, else the full layout with the
    /// mesh's own index format.
    static std::size_t GpuBytes(const Mesh& mesh);
    /// Bytes of the arrays the mesh holds on the CPU (allocated, not only used).
    static std::size_t CpuBytes(const Mesh& mesh);
};

} // namespace engine
