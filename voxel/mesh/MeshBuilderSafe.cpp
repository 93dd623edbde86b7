/*
 * Builds a mesh around a single job: starting fills the job's inputs and schedules it, taking
 * waits for it and turns its arrays into an engine mesh. Whether the vertex list is created tells
 * if there is a build to take. Both taking and disposing wait on the handle before they free what
 * the job uses.
 */
#include "voxel/mesh/MeshBuilderSafe.h"

#include "engine/core/Log.h"
#include "voxel/mesh/GridConversion.h"
#include "voxel/mesh/MeshAssembly.h"

#include <exception>
#include <string>

namespace Trelvik {

void MeshBuilderSafe::StartMeshDrawing(const VoxelData& chunk, engine::Allocator allocator,
                                       GridConversion* kept) {
    Dispose();
    // Returning here leaves the lists uncreated, so GetVoxelObject logs an error and returns null.
    if (!MeshAssembly::MeshableSize(chunk.Size, logContext)) return; // nothing allocated, nothing scheduled
    greedyJob.vertices = engine::NativeList<glm::vec3>(allocator);
    greedyJob.triangles = engine::NativeList<int>(allocator);
    greedyJob.uvs = engine::NativeList<glm::vec2>(allocator);
    greedyJob.colors = engine::NativeList<glm::vec4>(allocator);
    // Converted on every worker; the cell grid only where the job reads it.
    greedyJob.prepared = MeshAssembly::PrepareJobGrid(chunk, greedyJob.blocks, allocator, logContext, kept);
    greedyJob.modelSize = chunk.Size;
    // The job lays the mesh arrays out in vectors the mesh then takes over; the lists stay the job's
    // (empty) output buffers.
    greedyJob.meshArrays = std::make_shared<MeshAssembly::Arrays>();
    handle = engine::jobs::Schedule(greedyJob, 1);
    // The job's bits and keys come from `kept`, which therefore gets the handle of the job reading
    // them.
    if (kept) kept->ReadBy(handle);
}

std::shared_ptr<engine::Mesh> MeshBuilderSafe::GetVoxelObject(bool use32BitInt) {
    // The failure is held, not thrown yet, so the grid data below is released whether or not the
    // job threw.
    std::exception_ptr jobFailure = MeshAssembly::CompleteJob(handle);
    greedyJob.blocks.Dispose();
    greedyJob.prepared.reset();
    if (!greedyJob.vertices.IsCreated()) {
        engine::Log::Error("ERROR BUILDING MESH! \nThe mesh builder holds no finished build to take",
                           logContext);
        return nullptr;
    }
    try {
        if (jobFailure) std::rethrow_exception(jobFailure);
        MeshAssembly::Arrays arrays;
        if (greedyJob.meshArrays) arrays = std::move(*greedyJob.meshArrays);
        greedyJob.meshArrays.reset();
        return MeshAssembly::CreateMesh(std::move(arrays), use32BitInt, logContext);
    } catch (const std::exception& e) {
        ReleaseOutputs();
        engine::Log::Error(std::string("ERROR BUILDING MESH! \n") + e.what(), logContext);
        return nullptr;
    }
}

void MeshBuilderSafe::ReleaseOutputs() {
    greedyJob.meshArrays.reset();
    greedyJob.vertices.Dispose();
    greedyJob.triangles.Dispose();
    greedyJob.uvs.Dispose();
    greedyJob.colors.Dispose();
}

void MeshBuilderSafe::Dispose() {
    // Must come first: a running job still uses the buffers freed below.
    handle.Wait();
    greedyJob.blocks.Dispose();
    greedyJob.prepared.reset();
    ReleaseOutputs();
}

} // namespace Trelvik
