#pragma once
// What MeshBuilder and MeshBuilderParallel do alike, written once for both of their jobs (which share
// the fields quads, quadIndex, blocks and chunkSize): allocate and schedule, assemble the mesh from the
// quads, release the buffers. The builders only differ in the job, its execution count and batch size.
//
//   QuadBuildSteps::Start(greedyJob, handle, chunk, meshIndexes, allocator, parallel, count, batch, context);
//   auto mesh = QuadBuildSteps::TakeMesh(greedyJob, handle, use32BitInt, context);
//   QuadBuildSteps::Release(greedyJob, handle);
#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/render/Mesh.h"
#include "voxel/mesh/MeshAssembly.h"
#include "voxel/grid/VoxelData.h"

#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include <glm/vec4.hpp>

namespace Trelvik {

class QuadBuildSteps {
public:
    /// Quads the buffer holds for `meshIndexes`: the first component times 0.25 in single precision,
    /// rounded up (never below zero).
    static int QuadCapacity(const glm::ivec4& meshIndexes) {
        const float quarter = static_cast<float>(meshIndexes.x) * 0.25f;
        return quarter > 0.0f ? static_cast<int>(std::ceil(quarter)) : 0;
    }

    template <class Job>
    static void Start(Job& job, engine::JobHandle& handle, const VoxelData& chunk,
                      const glm::ivec4& meshIndexes, engine::Allocator allocator, bool parallel,
                      int executions, int batchSize, const engine::Object* context) {
        if (!MeshAssembly::MeshableSize(chunk.Size, context)) return; // nothing allocated, nothing scheduled
        job.quads = engine::NativeArray<MeshQuad>(QuadCapacity(meshIndexes), allocator);
        job.quadIndex = engine::NativeArray<int>(1, allocator);
        const std::int64_t cells = MeshAssembly::CellCount(chunk.Size);
        // The cell grid goes straight into the job buffer, every cell written once.
        job.blocks =
            engine::NativeArray<TempBlock>(static_cast<int>(cells), allocator, engine::Uninitialized{});
        auto prep = std::make_shared<PreparedGrid>();
        // In parallel mode the conversion, too, is spread over the workers.
        MeshAssembly::WriteCells(chunk, job.blocks.AsSpan(), prep.get(), context, parallel);
        job.prepared = std::move(prep);
        job.chunkSize = chunk.Size;
        handle = parallel ? engine::jobs::ScheduleParallel(job, executions, batchSize)
                          : engine::jobs::Schedule(job, executions);
    }

    template <class Job>
    static std::shared_ptr<engine::Mesh> TakeMesh(Job& job, engine::JobHandle& handle, bool use32BitInt,
                                                  const engine::Object* context) {
        // A job that threw (out of memory on a huge grid) has ended; its failure is this build's.
        std::exception_ptr jobFailure = MeshAssembly::CompleteJob(handle);
        job.blocks.Dispose();
        job.prepared.reset();
        if (!job.quadIndex.IsCreated()) {
            engine::Log::Error("ERROR BUILDING MESH! \nThe mesh builder holds no finished build to take",
                               context);
            return nullptr;
        }
        try {
            if (jobFailure) std::rethrow_exception(jobFailure);
            const int count = job.quadIndex[0];
            if (count < 0 || count > job.quads.Length())
                throw std::length_error("The mesher emitted " + std::to_string(count) +
                                        " quads but the buffer holds " + std::to_string(job.quads.Length()));
            return MeshAssembly::CreateMesh(MeshAssembly::FromQuads(std::span<const MeshQuad>(
                                                job.quads.Data(), static_cast<std::size_t>(count))),
                                            use32BitInt, context);
        } catch (const std::exception& e) {
            job.quads.Dispose();
            job.quadIndex.Dispose();
            engine::Log::Error(std::string("ERROR BUILDING MESH! \n") + e.what(), context);
            return nullptr;
        }
    }

    template <class Job> static void Release(Job& job, engine::JobHandle& handle) {
        handle.Wait();
        job.blocks.Dispose();
        job.prepared.reset();
        job.quads.Dispose();
        job.quadIndex.Dispose();
    }
};

} // namespace Trelvik
