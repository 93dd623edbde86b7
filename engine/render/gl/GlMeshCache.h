#pragma once
// Inside the renderer only: the GPU copies of meshes, keyed by the mesh's instance id. A mesh is
// sent again when its version changes; copies nobody drew for a while are pruned. Meshes that pack
// without loss go up in the compact layout of PackedMesh (12 bytes a vertex, 16-bit indices in runs
// of 65536 vertices), any other in the full float layout; Draw sets what the shaders need to tell.
//
//   GpuMesh* gpu = meshes.Upload(mesh, frameNumber, stats);
//   GlMeshCache::Draw(*gpu, program);   // the program in use
#include "engine/render/PackedMesh.h"
#include "engine/render/RenderService.h"
#include "engine/render/gl/GlPrograms.h"
#include "engine/render/gl/GlTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class Mesh;
}

namespace engine::detail {

/// GL_UNSIGNED_SHORT, without the GL header here.
constexpr GlEnum UnsignedShortIndices = 0x1403;

/// One mesh on the GPU: its vertices (packed, or interleaved position, normal, colour and uv), its
/// indices, and one vertex array per run of triangles.
struct GpuMesh {
    struct Run {
        GlName vao = 0;
        GlCount indexCount = 0;
        std::size_t indexByteOffset = 0;
    };
    GlName vao = 0; ///< the first run's (what the shadow pass tells meshes apart by)
    GlName vbo = 0, ebo = 0;
    std::vector<Run> runs;
    std::uint64_t version = ~0ull;
    GlCount indexCount = 0; ///< over all runs
    GlEnum indexType = UnsignedShortIndices;
    bool packed = false;
    glm::vec3 offset{0.0f};
    float alphaScale = 1.0f;
    std::size_t bytes = 0; ///< vertex and index bytes on the GPU
    long lastUsed = 0;
};

class GlMeshCache {
public:
    /// The GPU copy of `mesh`, sent (and counted in `stats.meshUploads`) when new or changed.
    GpuMesh* Upload(const Mesh& mesh, long frameNumber, RenderStats& stats);
    /// Draws every run of `mesh` with `program`, which is in use, after setting its layout uniforms.
    static void Draw(const GpuMesh& mesh, const GlProgram& program);
    /// Deletes the copies not used in the last `keep` frames.
    void Prune(long frameNumber, long keep);
    /// Deletes every copy (the context must be current).
    void Release();

private:
    void UploadPacked(GpuMesh& g, const PackedMesh& packed);
    void UploadFull(GpuMesh& g, const Mesh& mesh);
    static void DeleteRuns(GpuMesh& g);

    std::unordered_map<std::int64_t, GpuMesh> meshes;
    std::vector<float> staging;
    std::vector<std::uint16_t> narrowIndices;
    PackedMesh packing; ///< reused for meshes that come without a packed form
};

} // namespace engine::detail
