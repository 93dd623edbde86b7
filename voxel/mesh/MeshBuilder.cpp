/*
 * Runs the build through QuadBuildSteps: start, take the mesh, release, with all three working on
 * the same job, handle and layout members.
 */
#include "voxel/mesh/MeshBuilder.h"

#include "voxel/mesh/QuadBuildSteps.h"

namespace Trelvik {

void MeshBuilder::StartMeshDrawing(const VoxelData& chunk, const glm::ivec4& meshIndexes,
                                   engine::Allocator allocator, bool parallel, GridConversion* kept) {
    Dispose();
    // Three executions in batches of one, so each axis can go to its own worker.
    QuadBuildSteps::Start(greedyJob, handle, layout, chunk, meshIndexes, allocator, parallel, 3, 1,
                          logContext, kept);
}

std::shared_ptr<engine::Mesh> MeshBuilder::GetVoxelObject(bool use32BitInt) {
    return QuadBuildSteps::TakeMesh(greedyJob, handle, layout, use32BitInt, logContext);
}

void MeshBuilder::Dispose() {
    QuadBuildSteps::Release(greedyJob, handle, layout);
}

} // namespace Trelvik
