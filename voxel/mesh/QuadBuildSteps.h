#pragma once
// What MeshBuilder and MeshBuilderParallel do alike, written once for both of their jobs (which share
// the fields quads, quadIndex, blocks and chunkSize): convert, allocate and schedule, lay the quads
// out as mesh arrays (on the worker that ends the job) and make the mesh, release the buffers. The
// builders only differ in the job, its execution count and batch size.
//
//   QuadBuildSteps::Start(greedyJob, handle, layout, chunk, meshIndexes, allocator, parallel, count, batch,
//                         context, kept);
//   auto mesh = QuadBuildSteps::TakeMesh(greedyJob, handle, layout, use32BitInt, context);
//   QuadBuildSteps::Release(greedyJob, handle, layout);
#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/render/Mesh.h"
#include "voxel/mesh/GridConversion.h"
#include "voxel/mesh/MeshAssembly.h"
#include "voxel/grid/VoxelData.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include <glm/vec4.hpp>

namespace Trelvik {

/// The mesh arrays of a quad build, laid out and finished on the worker whose execution ends last.
struct QuadLayout {
    std::atomic<int> remaining{0}; ///< executions still to end
    MeshAssembly::Arrays arrays;   ///< valid when `ready`
    bool ready = false;            ///< false when the layout was left to the main thread
};

class QuadBuildSteps {
public:
    /// Quads the buffer holds for `meshIndexes`: the first component times 0.25 in single precision,
    /// rounded up (never below zero).
    static int QuadCapacity(const glm::ivec4& meshIndexes) {
        const float quarter = static_cast<float>(meshIndexes.x) * 0.25f;
        return quarter > 0.0f ? static_cast<int>(std::ceil(quarter)) : 0;
    }

    /// The builder's job with the mesh layout folded in: every execution runs the job's own, and the
    /// one that ends last lays the quads out as mesh arrays and finishes them (normals, bounds), so
    /// that GetVoxelObject only hands the arrays to the mesh. The job's buffers are shared, as for
    /// any scheduled copy.
    template <class Job> struct LaidOutJob {
        Job job;
        std::shared_ptr<QuadLayout> layout;

        void Execute(int index) {
            try {
                job.Execute(index);
            } catch (...) {
                Ended();
                throw;
            }
            Ended();
        }
        void Ended() {
            if (layout->remaining.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
            const int count = job.quadIndex.IsCreated() ? job.quadIndex[0] : -1;
            if (count < 0 || count > job.quads.Length()) return; // the main thread reports it
            try {
                layout->arrays = MeshAssembly::FromQuads(
                    std::span<const MeshQuad>(job.quads.Data(), static_cast<std::size_t>(count)));
                MeshAssembly::Finish(layout->arrays);
                layout->ready = true;
            } catch (const std::bad_alloc&) {
                layout->arrays = {}; // left to the main thread, which reports a failure
            }
        }
    };

    template <class Job>
    static void Start(Job& job, engine::JobHandle& handle, std::shared_ptr<QuadLayout>& layout,
                      const VoxelData& chunk, const glm::ivec4& meshIndexes, engine::Allocator allocator,
                      bool parallel, int executions, int batchSize, const engine::Object* context,
                      GridConversion* kept = nullptr) {
        if (!MeshAssembly::MeshableSize(chunk.Size, context)) return; // nothing allocated, nothing scheduled
        // Slots are written before they are read and only the first quadIndex[0] are read, so the
        // buffer needs no clearing: it comes from the job buffer cache, whose pages the last build
        // already touched, instead of fresh zero pages that fault one by one as the quads land.
        job.quads =
            engine::NativeArray<MeshQuad>(QuadCapacity(meshIndexes), allocator, engine::Uninitialized{});
        job.quadIndex = engine::NativeArray<int>(1, allocator);
        // Converted on every worker in either mode; the cell grid only where the job reads it.
        job.prepared = MeshAssembly::PrepareJobGrid(chunk, job.blocks, allocator, context, kept);
        job.chunkSize = chunk.Size;
        layout = std::make_shared<QuadLayout>();
        layout->remaining.store(executions, std::memory_order_relaxed);
        LaidOutJob<Job> laidOut{job, layout};
        handle = parallel ? engine::jobs::ScheduleParallel(std::move(laidOut), executions, batchSize)
                          : engine::jobs::Schedule(std::move(laidOut), executions);
        if (kept) kept->ReadBy(handle);
    }

    template <class Job>
    static std::shared_ptr<engine::Mesh> TakeMesh(Job& job, engine::JobHandle& handle,
                                                  std::shared_ptr<QuadLayout>& layout, bool use32BitInt,
                                                  const engine::Object* context) {
        // A job that threw (out of memory on a huge grid) has ended; its failure is this build's.
        std::exception_ptr jobFailure = MeshAssembly::CompleteJob(handle);
        const std::shared_ptr<QuadLayout> laidOut = std::move(layout);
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
            if (laidOut && laidOut->ready)
                return MeshAssembly::CreateMesh(std::move(laidOut->arrays), use32BitInt, context);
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

    template <class Job>
    static void Release(Job& job, engine::JobHandle& handle, std::shared_ptr<QuadLayout>& layout) {
        handle.Wait();
        layout.reset();
        job.blocks.Dispose();
        job.prepared.reset();
        job.quads.Dispose();
        job.quadIndex.Dispose();
    }
};

} // namespace Trelvik
