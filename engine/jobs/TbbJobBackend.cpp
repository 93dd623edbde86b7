// The oneTBB job backend: one arena with a worker per usable core, and a thread of its own for each
// piece of blocking work so that a slow transfer never holds up the compute workers.
#include "engine/jobs/detail/JobBackend.h"
#include "engine/jobs/detail/ThreadSanitizer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

namespace engine::jobs::detail {

namespace {

/// The cores this process may run on: the affinity mask where the system has one (a process
/// started under `taskset -c 0,1` gets two workers, not one per core of the machine), else every
/// core the system reports.
int UsableCores() {
#if defined(DEMOLITION_WEB_POOL_SIZE)
    // In the browser a thread beyond the page's ready pool only starts once the main thread returns
    // to the event loop, which a waiting Complete never does: stay within the pool.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, DEMOLITION_WEB_POOL_SIZE);
#endif
#if defined(__linux__)
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        int count = CPU_COUNT(&mask);
        if (count > 0) return count;
    }
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

/// Where runners cross the arena's queue (oneTBB's own, which ThreadSanitizer cannot see into): a
/// runner is made before it is queued and read by the worker that takes it, and its memory, back in
/// oneTBB's task pool once it is gone, is made into the next runner's.
char runnerHandOff;

/// The first base of a runner, so that its marks come before the runner's fields are written and
/// after they are gone.
struct RunnerHandOffMark {
    RunnerHandOffMark() { engine::detail::TsanAcquire(&runnerHandOff); }
    RunnerHandOffMark(const RunnerHandOffMark&) : RunnerHandOffMark() {}
    RunnerHandOffMark& operator=(const RunnerHandOffMark&) = default;
    ~RunnerHandOffMark() { engine::detail::TsanRelease(&runnerHandOff); }
};

/// Counts tasks handed out and not yet returned, so the backend can wait for them before it goes.
class PendingCount {
public:
    void Add() { count.fetch_add(1, std::memory_order_acq_rel); }
    void Done() {
        count.fetch_sub(1, std::memory_order_acq_rel);
        count.notify_all();
    }
    void WaitForNone() {
        for (int n = count.load(std::memory_order_acquire); n > 0; n = count.load(std::memory_order_acquire))
            count.wait(n, std::memory_order_acquire);
    }

private:
    std::atomic<int> count{0};
};

class TbbBackend final : public JobBackend {
public:
    ~TbbBackend() override {
        // Lets the workers go at exit, after the runners still queued and the blocking work have
        // returned (or those tasks and their jobs would outlive the process unfreed).
        blockingWork.WaitForNone();
        std::lock_guard lock(arenaMutex);
        ReleaseArena();
    }

    const char* Name() const override { return "tbb"; }

    void Enqueue(const std::shared_ptr<engine::detail::JobState>& job, int runners) override {
        auto& workers = Arena();
        for (int i = 0; i < runners; ++i) {
            queuedRunners.Add();
            try {
                workers.enqueue(Runner{job, &queuedRunners});
            } catch (...) {
                // No worker could be started (out of threads or memory): the job is still complete-able,
                // since the thread that completes it runs whatever no worker took.
                queuedRunners.Done();
                break;
            }
        }
    }

    void EnqueueBlocking(const std::shared_ptr<engine::detail::JobState>& job) override {
        blockingWork.Add();
        try {
            std::thread([job = job, pending = &blockingWork]() mutable {
                job->RunBatches();
                job.reset();
                pending->Done();
            }).detach();
        } catch (const std::system_error&) {
            // Out of threads: the work runs here, late but whole.
            blockingWork.Done();
            job->RunBatches();
        }
    }

    void WaitForBlocking() override { blockingWork.WaitForNone(); }

    int DefaultWorkers() override {
        // Asked once: the system reads the CPUs from /sys on every call, and every job launch asks
        // for the worker count.
        static const int cores = UsableCores();
        return cores;
    }

    void Restart() override {
        std::lock_guard lock(arenaMutex);
        ReleaseArena();
    }

private:
    /// One worker's share of a job: runs batches while any are left, then lets go of the job before
    /// it counts itself out (so nothing of the job is left once the count reaches zero).
    struct Runner : RunnerHandOffMark {
        mutable std::shared_ptr<engine::detail::JobState> state;
        PendingCount* queued;
        Runner(std::shared_ptr<engine::detail::JobState> job, PendingCount* count)
            : state(std::move(job)), queued(count) {
            engine::detail::TsanRelease(&runnerHandOff);
        }
        Runner(const Runner& other) : RunnerHandOffMark(), state(other.state), queued(other.queued) {
            engine::detail::TsanRelease(&runnerHandOff);
        }
        Runner(Runner&& other) noexcept
            : RunnerHandOffMark(), state(std::move(other.state)), queued(other.queued) {
            engine::detail::TsanRelease(&runnerHandOff);
        }
        void operator()() const {
            engine::detail::TsanAcquire(&runnerHandOff);
            state->RunBatches();
            state.reset();
            queued->Done();
        }
    };

    tbb::task_arena& Arena() {
        std::lock_guard lock(arenaMutex);
        if (!arena) {
            int workers = engine::jobs::WorkerCount();
            // TBB keeps one core for the thread that waits on work; our main thread never waits inside
            // TBB (it polls, or helps in Complete), so allow a worker per core, even on a single core,
            // where a job would otherwise only run when the main thread completes it.
            workerAllowance = std::make_unique<tbb::global_control>(
                tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers) + 1);
            // No slot is reserved for the main thread: jobs run on workers while the frame goes on.
            arena = std::make_unique<tbb::task_arena>(workers, 0);
        }
        return *arena;
    }

    /// A runner whose batches were all taken by others still sits in the arena's queue, holding its
    /// job; the arena is only let go once every runner has returned.
    void ReleaseArena() {
        queuedRunners.WaitForNone();
        if (arena) arena->terminate();
        arena.reset();
        workerAllowance.reset();
    }

    std::mutex arenaMutex;
    std::unique_ptr<tbb::global_control> workerAllowance;
    std::unique_ptr<tbb::task_arena> arena;
    PendingCount queuedRunners;
    PendingCount blockingWork;
};

} // namespace

std::unique_ptr<JobBackend> MakeTbbBackend() {
    return std::make_unique<TbbBackend>();
}

} // namespace engine::jobs::detail
