#pragma once
// Inside the renderer only: the GPU copies of meshes, keyed by the mesh's instance id. A mesh is
// sent again when its version changes; copies nobody drew for a while are pruned.
//
//   GpuMesh* gpu = meshes.Upload(mesh, frameNumber, stats);   // bind gpu->vao and draw
#include "engine/render/gl/GlTypes.h"
#include "engine/render/RenderService.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {
class Mesh;
}

namespace engine::detail {

/// One mesh on the GPU: interleaved position, normal, colour and uv, and its indices.
struct GpuMesh {
    GlName vao = 0, vbo = 0, ebo = 0;
    std::uint64_t version = ~0ull;
    GlCount indexCount = 0;
    GlEnum indexType = 0x1403; // GL_UNSIGNED_SHORT
    long lastUsed = 0;
};

class GlMeshCache {
public:
    /// The GPU copy of `mesh`, sent (and counted in `stats.meshUploads`) when new or changed.
    GpuMesh* Upload(const Mesh& mesh, long frameNumber, RenderStats& stats);
    /// Deletes the copies not used in the last `keep` frames.
    void Prune(long frameNumber, long keep);
    /// Deletes every copy (the context must be current).
    void Release();

private:
    std::unordered_map<std::int64_t, GpuMesh> meshes;
    std::vector<float> staging;
};

} // namespace engine::detail
