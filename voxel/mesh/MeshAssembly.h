#pragma once
// The steps the three mesh builders share: turning a voxel grid into the mesher's cell grid, laying
// merged quads out as mesh arrays, and making the engine mesh from those arrays.
//
//   std::vector<Trelvik::TempBlock> cells(Trelvik::MeshAssembly::CellCount(grid.Size));
//   Trelvik::MeshAssembly::CullVoxels(grid, cells);
//   auto mesh = Trelvik::MeshAssembly::CreateMesh(std::move(arrays), use32BitInt, context);
#include "engine/core/Object.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/render/Mesh.h"
#include "engine/render/PackedMesh.h"
#include "voxel/mesh/MeshQuad.h"
#include "voxel/mesh/PreparedGrid.h"
#include "voxel/grid/TempBlock.h"
#include "voxel/grid/VoxelData.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <vector>

namespace Trelvik {

class GridConversion;

class MeshAssembly {
public:
    /// Vertex, index, colour and UV arrays of a mesh in the making.
    struct Arrays {
        std::vector<glm::vec3> vertices;
        std::vector<std::uint32_t> triangles;
        std::vector<glm::vec4> colors;
        std::vector<glm::vec2> uvs;
        /// With `quadForm`: one colour per quad in place of `colors`, and the corner UVs in place of
        /// `uvs` (both left empty); the mesh keeps them so (Mesh::SetQuadColors, SetQuadCornerUVs).
        std::vector<glm::vec4> quadColors;
        bool quadForm = false;
        /// Set by a layout that found the smallest and largest vertex coordinates as it went.
        bool extentKnown = false;
        glm::vec3 low{0.0f}, high{0.0f};
        /// Set by Finish: the mesh's bounds and its packed form for drawing (null when it does not
        /// pack), so that CreateMesh only hands them over.
        engine::Bounds bounds;
        std::shared_ptr<engine::PackedMesh> packed;
        bool finished = false;
    };

    /// Cells of a grid of this size; 0 when an axis is zero or negative.
    static std::int64_t CellCount(const glm::ivec3& size);
    /// False (with an error line) for a grid above 2^24 cells, which no builder meshes.
    static bool MeshableSize(const glm::ivec3& size, const engine::Object* context);
    /// Fills `result` (zero-filled, CellCount(chunk.Size) cells) with the cell grid: each active voxel
    /// becomes (its colour, active 1, normal 0), every other cell stays zero. Cells of `chunk.Blocks`
    /// beyond the grid's size are ignored with a warning.
    static void CullVoxels(const VoxelData& chunk, std::span<TempBlock> result,
                           const engine::Object* context = nullptr);
    /// CullVoxels for a buffer whose contents are unset: writes every cell, empty ones as zero.
    static void WriteCells(const VoxelData& chunk, std::span<TempBlock> result,
                           const engine::Object* context = nullptr);
    /// WriteCells that also fills `prep` (when not null) with the grid's solid bits and colour keys,
    /// in the same pass over the voxels. With `parallel`, a large grid is converted in slabs on every
    /// worker (the calling thread helps and returns when all is done); the cells and bits are the same
    /// and the keys stand for the same colours.
    static void WriteCells(const VoxelData& chunk, std::span<TempBlock> result, PreparedGrid* prep,
                           const engine::Object* context = nullptr, bool parallel = false);
    /// What a builder hands its jobs for `chunk` (sized MeshableSize): the solid bits and colour keys,
    /// made on every worker (the calling thread helps and returns when all is done), and only where
    /// the jobs will read them, the cell grid in `blocks`, a job buffer from `allocator`. The cells
    /// are left out (`blocks` untouched) when the keys stand for every colour, which is all but grids
    /// of more than 2047 colours. The jobs mesh either alike. With `kept`, the bits and keys come from
    /// it: those of the grid's last build brought up to date with the cells written since, where it
    /// can (see GridConversion); the jobs get the same results.
    static std::shared_ptr<const PreparedGrid> PrepareJobGrid(const VoxelData& chunk,
                                                              engine::NativeArray<TempBlock>& blocks,
                                                              engine::Allocator allocator,
                                                              const engine::Object* context = nullptr,
                                                              GridConversion* kept = nullptr);
    /// The bits, keys and palette of `chunk` into `prep`, on every worker (the calling thread helps),
    /// with `slots` and `palette` left holding the palette, so that keys for more colours can be added
    /// later. A grid without cells leaves `prep` empty.
    static void ConvertKeys(const VoxelData& chunk, PreparedGrid& prep, PaletteSlots& slots,
                            GreedyMesher::ColorPalette& palette);
    /// Vertex, index and quad colour arrays (the quad form) sized for `quads` quads, from the mesh
    /// array pool: their contents are unset (a reused array holds its last mesh), so the caller writes
    /// every element.
    static Arrays TakeArrays(std::size_t quads);
    /// Four vertices, six indices and a colour per quad (the UVs are the corner pattern), in the order
    /// of `quads`: the mesh reads as four colours and four UVs per quad.
    static Arrays FromQuads(std::span<const MeshQuad> quads);
    /// Computes the bounds the mesh will have and packs the arrays for drawing (what CreateMesh and
    /// the renderer would do, the same values), so that a job can do it off the main thread.
    static void Finish(Arrays& arrays);
    /// Waits for a mesher job; the failure of a job whose code threw, or null when it ran through.
    static std::exception_ptr CompleteJob(engine::JobHandle& handle);
    /// A new mesh from the arrays: index format, vertices, indices, colours, UVs, then bounds (handed
    /// over when the arrays are finished, computed otherwise) and the packed form when there is one.
    /// The normals are those of Mesh::RecalculateQuadNormals, made when first read. Without `use32BitInt` the
    /// format is 16-bit, unless the mesh has more than 65535 vertices: then it gets 32-bit indices and one
    /// warning names the vertex count. Throws std::runtime_error when the mesh refuses the arrays.
    static std::shared_ptr<engine::Mesh> CreateMesh(Arrays arrays, bool use32BitInt,
                                                    const engine::Object* context = nullptr);
};

} // namespace Trelvik
