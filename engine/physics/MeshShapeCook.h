#pragma once
// The shape of a mesh collider cooked on a worker job ahead of the frame that needs it: duplicate
// triangles dropped, flat faces merged, the triangle arrays and the bounding volume trees built (or
// the hull, for a convex collider), away from the main thread. The collider takes the cooked shape
// with its mesh; the next physics sync only swaps it in, so a big level mesh changes its collider in
// the same frame as its picture without the frame waiting for the build.
//
//   engine::MeshShapeCook cook = collider.CookShape(mesh);   // starts the job
//   while (!cook.IsCompleted()) co_await engine::NextFrame(); // never blocks
//   filter.sharedMesh = mesh;
//   collider.SetSharedMesh(mesh, std::move(cook));            // both show from this frame on
//
// The mesh must not be edited while its cook runs. A cook that no longer fits when it is taken (the
// mesh edited or swapped, the object rescaled, the collider turned convex or put under a dynamic
// body) is dropped and the shape built at once as without it. Dropping a cook early is safe: a job
// not yet begun skips its work, one that runs frees what it made when it ends.
#include "engine/jobs/Jobs.h"

#include <memory>

namespace engine {

namespace detail {
struct CookedMeshShape;
}

class MeshShapeCook {
public:
    MeshShapeCook() = default;
    MeshShapeCook(MeshShapeCook&& other) noexcept;
    MeshShapeCook& operator=(MeshShapeCook&& other) noexcept;
    MeshShapeCook(const MeshShapeCook&) = delete;
    MeshShapeCook& operator=(const MeshShapeCook&) = delete;
    ~MeshShapeCook();

    /// False for a default-constructed (or taken) cook.
    bool IsValid() const { return state != nullptr; }
    /// True when the job has ended (or there is no job). Never waits.
    bool IsCompleted() const { return job.IsCompleted(); }
    /// Waits for the job to end, running it on this thread when no worker has taken it yet.
    void Wait() noexcept { job.Wait(); }

    /// Cooks (their results and their running jobs) not yet released, in the whole process.
    static long LiveCount();

private:
    friend class MeshCollider;
    friend class PhysicsWorld;
    void Abandon() noexcept;

    std::shared_ptr<detail::CookedMeshShape> state;
    JobHandle job;
};

} // namespace engine
