#pragma once
// Builds a grid's mesh with VoxelRenderJobSafe: one job on one worker that lays the mesh arrays out in
// growable lists, so it has no capacity limit. The voxel object's first build and the fragment objects
// use it.
//
//   Trelvik::MeshBuilderSafe builder;
//   builder.StartMeshDrawing(grid, engine::Allocator::Persistent);
//   std::shared_ptr<engine::Mesh> mesh = builder.GetVoxelObject(false);   // waits if still running
//   builder.Dispose();
#include "engine/core/Object.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/render/Mesh.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/mesh/GridMeshBuilder.h"
#include "voxel/mesh/VoxelRenderJobSafe.h"

#include <memory>

namespace Trelvik {

class GridConversion;

class MeshBuilderSafe final : public GridMeshBuilder {
public:
    MeshBuilderSafe() = default;
    /// Releases like Dispose() (waiting for a running job first).
    ~MeshBuilderSafe() override { Dispose(); }
    MeshBuilderSafe(const MeshBuilderSafe&) = delete;
    MeshBuilderSafe& operator=(const MeshBuilderSafe&) = delete;

    /// Converts the grid, allocates the job buffers from `allocator` and schedules the job; returns at once.
    /// A builder serves one build; starting again first disposes the previous one. With `kept`, the
    /// conversion comes from there: only the cells written since its last build are converted.
    void StartMeshDrawing(const VoxelData& chunk, engine::Allocator allocator,
                          GridConversion* kept = nullptr);
    /// True once the job has finished (or when nothing runs). Never waits.
    bool IsCompleted() const override { return handle.IsCompleted(); }
    /// Waits for the job, releases the cell grid and returns the mesh (32-bit or 16-bit indices), or
    /// null after logging the failure.
    std::shared_ptr<engine::Mesh> GetVoxelObject(bool use32BitInt) override;
    /// Waits for the job, then releases every buffer still held. Safe to call any number of times.
    void Dispose() override;
    /// The object named on this builder's log lines (the voxel object that drives it).
    void SetLogContext(const engine::Object* context) { logContext = context; }

    VoxelRenderJobSafe greedyJob; ///< the job and its buffers
    engine::JobHandle handle;     ///< completion of the scheduled job

private:
    void ReleaseOutputs();
    const engine::Object* logContext = nullptr;
};

} // namespace Trelvik
