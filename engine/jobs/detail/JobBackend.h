#pragma once
// Who runs the jobs: a backend hands a job's batches to its workers. The scheduler in Jobs.cpp stays
// the same for all of them, since a thread inside Complete() runs whatever no worker has claimed.
//   - oneTBB (TbbJobBackend.cpp): a worker per usable core; blocking work on threads of its own.
//   - inline (InlineJobBackend.cpp): no threads; a job runs whole on the thread that schedules it.
// The build picks the default (inline where there are no threads); DEMOLITION_JOBS=inline or =tbb
// in the environment picks one for a run (the test suites run once more on the inline one).
#include "engine/jobs/detail/JobState.h"

#include <memory>

namespace engine::jobs::detail {

class JobBackend {
public:
    virtual ~JobBackend() = default;
    virtual const char* Name() const = 0;
    /// Starts up to `runners` workers on the job's batches (fewer, or none, is allowed: the thread
    /// that completes the job runs the rest).
    virtual void Enqueue(const std::shared_ptr<engine::detail::JobState>& job, int runners) = 0;
    /// Runs a job that waits on the outside world (a transfer, a file read) without taking a compute
    /// worker away for its whole length.
    virtual void EnqueueBlocking(const std::shared_ptr<engine::detail::JobState>& job) = 0;
    /// Returns once no blocking work is running any more.
    virtual void WaitForBlocking() = 0;
    /// Workers when no limit is set (at least 1).
    virtual int DefaultWorkers() = 0;
    /// Lets the workers go (after the work already handed to them); the next job starts them anew
    /// with the worker count then in force.
    virtual void Restart() = 0;
};

/// The backend of this run, chosen at its first use.
JobBackend& Backend();

std::unique_ptr<JobBackend> MakeInlineBackend();
#if DEMOLITION_JOBS_TBB
std::unique_ptr<JobBackend> MakeTbbBackend();
#endif

} // namespace engine::jobs::detail
