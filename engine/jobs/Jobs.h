#pragma once
// Worker jobs. A job is a copyable struct with `void Execute(int index)` (or any callable taking the
// index); it is copied when scheduled, so it must reach its outputs through job buffers
// (NativeArray/NativeList), which share their memory between copies.
//
//   auto handle = engine::jobs::ScheduleParallel(job, planeCount, 1);   // batches on workers
//   while (!handle.IsCompleted()) co_await engine::NextFrame();          // never blocks
//   handle.Complete();                                                    // waits, then outputs are safe
//
// Schedule runs indices 0..count-1 in ascending order on one worker; ScheduleParallel hands out
// batches of `batchSize` consecutive indices to every worker that is free. A thread that calls
// Complete() on an unfinished job helps run it, so a job finishes even when no worker is free.
//
// An exception thrown by job code (bad_alloc on a huge grid) ends the job: batches not yet begun
// are skipped, the job counts as finished, and Complete() rethrows the exception to the waiting
// thread. The workers and the scheduler stay usable. Release paths that must not throw use Wait().
//
// Every thread of the engine comes from here: on the inline backend (no threads, as in a browser
// build without them) a job runs whole inside Schedule, so code written against this interface
// never needs a worker to make progress.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>

namespace engine {

namespace detail {
struct JobState;
}

class JobHandle {
public:
    JobHandle() = default;
    explicit JobHandle(std::shared_ptr<detail::JobState> state) : state(std::move(state)) {}

    /// True when every index has run (or the handle is empty). Never waits.
    bool IsCompleted() const;
    /// Waits until every index has run; afterwards the job's outputs may be read. Safe to repeat.
    /// When job code threw, rethrows that exception (every time it is called).
    void Complete();
    /// Waits like Complete() but never throws, for release paths; Failed() tells how it ended.
    void Wait() noexcept;
    /// True once the job has ended by an exception of its code.
    bool Failed() const;
    /// False for a default-constructed handle.
    bool IsValid() const { return state != nullptr; }

private:
    std::shared_ptr<detail::JobState> state;
};

namespace jobs {

namespace detail {
/// Type-erased entry: `range(begin, end)` runs indices [begin, end).
/// `blocking`: work that waits on the outside world, run apart from the compute workers.
JobHandle Launch(std::function<void(int, int)> range, int count, int batchSize, bool singleWorker,
                 bool blocking = false);

template <class Job> void Run(Job& job, int index) {
    if constexpr (requires { job.Execute(index); })
        job.Execute(index);
    else
        job(index);
}
} // namespace detail

/// Runs indices 0..count-1 in ascending order on one worker thread.
template <class Job> JobHandle Schedule(Job job, int count) {
    auto shared = std::make_shared<Job>(std::move(job));
    return detail::Launch(
        [shared](int begin, int end) {
            for (int i = begin; i < end; ++i) detail::Run(*shared, i);
        },
        count, count > 0 ? count : 1, true);
}

/// Runs indices 0..count-1 in batches of `batchSize` spread over the workers; every index runs
/// exactly once, in no particular order across batches.
template <class Job> JobHandle ScheduleParallel(Job job, int count, int batchSize) {
    auto shared = std::make_shared<Job>(std::move(job));
    return detail::Launch(
        [shared](int begin, int end) {
            for (int i = begin; i < end; ++i) detail::Run(*shared, i);
        },
        count, batchSize > 0 ? batchSize : 1, false);
}

/// Runs `job()` once, for work that spends its time waiting on the outside world (a web transfer, a
/// file read and parse): it does not occupy a compute worker, so mesh builds go on meanwhile. Poll
/// IsCompleted() as for any job; Complete() runs it on the calling thread if it has not begun.
template <class Job> JobHandle ScheduleBlocking(Job job) {
    auto shared = std::make_shared<Job>(std::move(job));
    return detail::Launch([shared](int, int) { (*shared)(); }, 1, 1, true, true);
}

/// Number of worker threads jobs may use (at least 1).
int WorkerCount();
/// Limits the workers (benchmarks compare one worker against all). 0 restores the default.
void SetWorkerLimit(int workers);
/// Starts the worker threads ahead of the first job, which would otherwise wait about a millisecond
/// for them; returns at once (the threads come up in the background). The game calls it at boot.
void StartWorkers();
/// Waits until no blocking job (ScheduleBlocking) runs any more. A program calls it before it
/// leaves: a scene read or a transfer still on its way must not meet the process's teardown (the
/// asset storage it reads is gone by then).
void WaitForBlockingWork();
/// The backend running the jobs of this run ("tbb", "inline"). The build picks the default; the
/// environment variable DEMOLITION_JOBS=inline (or =tbb) picks one for a run.
const char* BackendName();

} // namespace jobs

/// Scratch memory for job code: valid for the current execution (one index, or one batch on one
/// worker), handed back when it ends. Backed by a per-thread arena that grows once and is then
/// reused, so steady-state job code allocates no heap memory; a scene change lets the arenas go.
/// Executions nest: a job that waits for jobs of its own may run some of their batches on its
/// thread meanwhile, and each of those hands back only what it took, never what the waiting
/// execution still holds.
class JobScratch {
public:
    /// Where the calling thread's arena stands; `Rewind` hands back what was taken after it.
    struct Mark {
        std::size_t chunks = 0;
        std::size_t offset = 0;
        std::size_t used = 0;
    };
    static Mark Save() noexcept;
    /// Releases what this thread took since `mark`. At the outermost mark (nothing held) it is
    /// `Reset`.
    static void Rewind(const Mark& mark) noexcept;
    /// `count` zero-filled elements of a trivially copyable type.
    template <class T> static std::span<T> Allocate(std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        return {static_cast<T*>(AllocateBytes(count * sizeof(T), alignof(T), true)), count};
    }
    /// `count` elements left unset, for buffers the caller writes whole before reading them.
    template <class T> static std::span<T> AllocateForOverwrite(std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        return {static_cast<T*>(AllocateBytes(count * sizeof(T), alignof(T), false)), count};
    }
    /// Releases everything handed out on this thread (what an outermost execution's end does).
    static void Reset() noexcept;
    /// Every thread frees its arena at its next Reset, so that an arena grown for one scene's biggest
    /// job is not kept through the next (called at a scene change).
    static void ReleaseEverywhere() noexcept;
    /// Bytes the calling thread's arena holds.
    static std::size_t ReservedBytes();

private:
    static void* AllocateBytes(std::size_t bytes, std::size_t alignment, bool zeroed);
};

} // namespace engine
