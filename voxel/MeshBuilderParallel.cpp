#include "voxel/MeshBuilderParallel.h"

#include "voxel/QuadBuildSteps.h"

namespace Trelvik {

namespace {
// Planes per batch handed to a worker. With the cell grid's bits and keys prepared up front a plane is
// a few microseconds of work, so small batches are what lets a 381-plane grid reach every worker.
constexpr int PlaneBatch = 4;
} // namespace

void MeshBuilderParallel::StartMeshDrawing(const VoxelData& chunk, const glm::ivec4& meshIndexes,
                                           engine::Allocator allocator, bool parallel) {
    Dispose();
    QuadBuildSteps::Start(greedyJob, handle, chunk, meshIndexes, allocator, parallel,
                          chunk.Size.x + chunk.Size.y + chunk.Size.z + 3, PlaneBatch, logContext);
}

std::shared_ptr<engine::Mesh> MeshBuilderParallel::GetVoxelObject(bool use32BitInt) {
    return QuadBuildSteps::TakeMesh(greedyJob, handle, use32BitInt, logContext);
}

void MeshBuilderParallel::Dispose() {
    QuadBuildSteps::Release(greedyJob, handle);
}

} // namespace Trelvik
