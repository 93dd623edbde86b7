#pragma once
// Builds a grid's mesh with VoxelRenderJobParallel: one execution per plane (size.x + size.y + size.z
// + 3), on one worker or (parallel) handed out to every worker in small batches of planes. Same quad
// capacity rule, failure and calling order as MeshBuilder; with parallel scheduling the order of the
// quads (and so of the vertices) follows the workers' timing, the set of quads does not change.
//
//   Trelvik::MeshBuilderParallel builder;
//   builder.StartMeshDrawing(grid, glm::ivec4(12 * n, 6 * n, 12 * n, 12 * n),
//                            engine::Allocator::Persistent, false);
//   while (!builder.IsCompleted()) co_await engine::NextFrame();   // optional, at most loadingTime frames
//   std::shared_ptr<engine::Mesh> mesh = builder.GetVoxelObject(false);   // waits if still running
//   builder.Dispose();                                                    // waits, frees every buffer
#include "engine/core/Object.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/render/Mesh.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/mesh/GridMeshBuilder.h"
#include "voxel/mesh/VoxelRenderJobParallel.h"

#include <memory>

#include <glm/vec4.hpp>

namespace Trelvik {

class GridConversion;
struct QuadLayout;

class MeshBuilderParallel final : public GridMeshBuilder {
public:
    MeshBuilderParallel() = default;
    /// Releases like Dispose() (waiting for a running job first).
    ~MeshBuilderParallel() override { Dispose(); }
    MeshBuilderParallel(const MeshBuilderParallel&) = delete;
    MeshBuilderParallel& operator=(const MeshBuilderParallel&) = delete;

    /// Converts the grid, allocates the job buffers from `allocator` and schedules the job; returns at once.
    /// A builder serves one build; starting again first disposes the previous one. With `kept`, the
    /// conversion comes from there: only the cells written since its last build are converted.
    void StartMeshDrawing(const VoxelData& chunk, const glm::ivec4& meshIndexes, engine::Allocator allocator,
                          bool parallel, GridConversion* kept = nullptr);
    /// True once the job has finished (or when nothing runs). Never waits.
    bool IsCompleted() const override { return handle.IsCompleted(); }
    /// Waits for the job, releases the cell grid and returns the mesh (32-bit or 16-bit indices), or
    /// null after logging the failure.
    std::shared_ptr<engine::Mesh> GetVoxelObject(bool use32BitInt) override;
    /// Waits for the job, then releases every buffer still held. Safe to call any number of times.
    void Dispose() override;
    /// The object named on this builder's log lines (the voxel object that drives it).
    void SetLogContext(const engine::Object* context) { logContext = context; }

    VoxelRenderJobParallel greedyJob; ///< the job and its buffers
    engine::JobHandle handle;         ///< completion of the scheduled job

private:
    const engine::Object* logContext = nullptr;
    std::shared_ptr<QuadLayout> layout; ///< the mesh arrays, laid out on the worker
};

} // namespace Trelvik
