#pragma once
// Greedy mesher job that meshes the whole grid in one execution (axes x, y, z in turn, planes ascending)
// and lays the result out as mesh arrays in growable lists: four vertices, six indices, four colours and
// four UVs per merged face. It has no capacity limit.
//
//   Trelvik::VoxelRenderJobSafe job;
//   job.vertices = engine::NativeList<glm::vec3>(engine::Allocator::TempJob);   // and triangles, uvs, colors
//   job.blocks = cells;
//   job.modelSize = size;
//   engine::jobs::Schedule([job](int) mutable { job.Execute(); }, 1).Complete();
#include "engine/jobs/NativeContainers.h"
#include "voxel/mesh/MeshAssembly.h"
#include "voxel/mesh/PreparedGrid.h"
#include "voxel/grid/TempBlock.h"

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Trelvik {

struct VoxelRenderJobSafe {
    engine::NativeList<glm::vec3> vertices; ///< output vertex positions
    engine::NativeList<int> triangles;      ///< output triangle indices, three per triangle
    engine::NativeList<glm::vec2> uvs;      ///< output UVs
    engine::NativeList<glm::vec4> colors;   ///< output vertex colours
    engine::NativeArray<TempBlock> blocks;  ///< the grid, read only (empty when `prepared` meshes alone)
    glm::ivec3 modelSize{0};                ///< grid size
    /// Optional: the bits and colour keys of the grid, made by the builder while it converted it. When
    /// it is keyed, `blocks` is not read and may be left empty; without it (or when it was made for
    /// another size) the job derives the same from `blocks`.
    std::shared_ptr<const PreparedGrid> prepared;
    /// Optional: when set, the mesh arrays are laid out here, sized exactly, and the four lists are
    /// left as they were, and finished (MeshAssembly::Finish: normals and bounds). MeshBuilderSafe
    /// hands these vectors to the mesh by move instead of copying the lists element by element.
    std::shared_ptr<MeshAssembly::Arrays> meshArrays;

    /// Meshes the whole grid.
    void Execute();
    /// Same as Execute(); lets the job system run the job directly.
    void Execute(int) { Execute(); }
    /// The cell at `pos`, which must lie inside the grid (not checked).
    const TempBlock& GetBlock(const glm::ivec3& pos) const;
    /// Appends one face: indices n, n-m+2, n+m+2, n+3, n+m+1, n-m+1 (n = vertex count, m = normal),
    /// then the corners bottom-left, bottom-right, top-left, top-right, the colour four times and
    /// the UVs (0,0), (0,1), (1,0), (1,1).
    void AddToMesh(const glm::vec3& bottomLeft, const glm::vec3& topLeft, const glm::vec3& topRight,
                   const glm::vec3& bottomRight, const TempBlock& mask);
};

} // namespace Trelvik
