#include "voxel/mesh/MeshBuilderParallel.h"

#include "voxel/mesh/QuadBuildSteps.h"

namespace Trelvik {

namespace {
// Planes per batch handed to a worker in parallel mode: 64, as the builder's contract fixes.
constexpr int PlaneBatch = 64;
} // namespace

void MeshBuilderParallel::StartMeshDrawing(const VoxelData& chunk, const glm::ivec4& meshIndexes,
                                           engine::Allocator allocator, bool parallel, GridConversion* kept) {
    Dispose();
    QuadBuildSteps::Start(greedyJob, handle, layout, chunk, meshIndexes, allocator, parallel,
                          chunk.Size.x + chunk.Size.y + chunk.Size.z + 3, PlaneBatch, logContext, kept);
}

std::shared_ptr<engine::Mesh> MeshBuilderParallel::GetVoxelObject(bool use32BitInt) {
    return QuadBuildSteps::TakeMesh(greedyJob, handle, layout, use32BitInt, logContext);
}

void MeshBuilderParallel::Dispose() {
    QuadBuildSteps::Release(greedyJob, handle, layout);
}

} // namespace Trelvik
