#include "engine/jobs/Jobs.h"

#include "engine/core/Compat.h"
#include "engine/core/World.h"
#include "engine/jobs/NativeContainers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

namespace engine {

namespace {
// A level's big job buffers and scratch arenas go back to the system with the level, not with the
// next one's builds.
const bool releasedAtSceneChange = (World::AddSceneChangeRelease(&detail::BlockCache::ReleaseAll),
                                    World::AddSceneChangeRelease(&JobScratch::ReleaseEverywhere), true);
} // namespace

namespace detail {
/// Work is claimed batch by batch through `nextBatch`; whoever claims a batch (a worker or a
/// thread inside Complete) runs it. `finishedBatches` reaching `batchCount` means done.
struct JobState {
    std::function<void(int, int)> range;
    int count = 0;
    int batchSize = 1;
    int batchCount = 0;
    std::atomic<int> nextBatch{0};
    std::atomic<int> finishedBatches{0};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error; ///< the first exception of the job's code; read once `done`

    /// Claims and runs batches until none is left. Returns after its own claimed batches.
    void RunBatches() {
        for (;;) {
            int batch = nextBatch.fetch_add(1, std::memory_order_relaxed);
            if (batch >= batchCount) return;
            int begin = batch * batchSize;
            int end = std::min(count, begin + batchSize);
            int finished = 1;
            try {
                range(begin, end);
            } catch (...) {
                Fail(std::current_exception());
                // The batches nobody has claimed yet will never run: they count as finished now,
                // so that the job still reaches its end.
                int unclaimed = nextBatch.exchange(batchCount, std::memory_order_relaxed);
                finished += std::max(0, batchCount - unclaimed);
            }
            JobScratch::Reset();
            if (finishedBatches.fetch_add(finished, std::memory_order_acq_rel) + finished == batchCount) {
                range = nullptr; // the job copy goes as soon as its work is done
                done.store(true, std::memory_order_release);
                done.notify_all();
            }
        }
    }

    void Fail(std::exception_ptr e) {
        std::lock_guard lock(errorMutex);
        if (!error) error = std::move(e);
        failed.store(true, std::memory_order_release);
    }
};
} // namespace detail

namespace {
std::mutex arenaMutex;
std::unique_ptr<tbb::global_control> workerAllowance;
std::unique_ptr<tbb::task_arena> arena;
std::atomic<int> workerLimit{0}; // written under arenaMutex; every job launch reads it
/// Runner tasks handed to the arena that have not returned yet. A runner whose batches were all
/// taken by others still sits in the arena's queue, holding its job; the arena is only let go once
/// every runner has returned, or those tasks and their jobs would outlive the process unfreed.
std::atomic<int> queuedRunners{0};

void WaitForQueuedRunners() {
    for (int queued = queuedRunners.load(std::memory_order_acquire); queued > 0;
         queued = queuedRunners.load(std::memory_order_acquire))
        queuedRunners.wait(queued, std::memory_order_acquire);
}

void ReleaseArena() {
    WaitForQueuedRunners();
    if (arena) arena->terminate();
    arena.reset();
    workerAllowance.reset();
}

/// One worker's share of a job: runs batches while any are left, then lets go of the job before
/// it counts itself out (so nothing of the job is left once the count reaches zero).
struct Runner {
    mutable std::shared_ptr<engine::detail::JobState> state;
    void operator()() const {
        state->RunBatches();
        state.reset();
        queuedRunners.fetch_sub(1, std::memory_order_acq_rel);
        queuedRunners.notify_all();
    }
};

/// Lets the workers go at exit, after the runners still queued have returned.
struct ArenaShutdown {
    ~ArenaShutdown() {
        std::lock_guard lock(arenaMutex);
        ReleaseArena();
    }
} arenaShutdown;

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

int DefaultWorkers() {
    // Asked once: the system reads the CPUs from /sys on every call, and every job launch asks for
    // the worker count.
    static const int cores = UsableCores();
    return cores;
}

tbb::task_arena& Arena() {
    std::lock_guard lock(arenaMutex);
    if (!arena) {
        int workers = jobs::WorkerCount();
        // TBB keeps one core for the thread that waits on work; our main thread never waits inside TBB
        // (it polls, or helps in Complete), so allow a worker per core, even on a single core, where
        // a job would otherwise only run when the main thread completes it.
        workerAllowance = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                                static_cast<std::size_t>(workers) + 1);
        // No slot is reserved for the main thread: jobs run on workers while the frame goes on.
        arena = std::make_unique<tbb::task_arena>(workers, 0);
    }
    return *arena;
}
} // namespace

bool JobHandle::IsCompleted() const {
    return !state || state->done.load(std::memory_order_acquire);
}

void JobHandle::Wait() noexcept {
    if (!state) return;
    if (!state->done.load(std::memory_order_acquire)) {
        state->RunBatches(); // job exceptions are caught inside
        while (!state->done.load(std::memory_order_acquire))
            state->done.wait(false, std::memory_order_acquire);
    }
}

void JobHandle::Complete() {
    Wait();
    if (Failed()) {
        std::lock_guard lock(state->errorMutex);
        std::rethrow_exception(state->error);
    }
}

bool JobHandle::Failed() const {
    return state && state->failed.load(std::memory_order_acquire);
}

namespace jobs {

JobHandle detail::Launch(std::function<void(int, int)> range, int count, int batchSize, bool singleWorker) {
    auto state = std::make_shared<engine::detail::JobState>();
    state->range = std::move(range);
    state->count = std::max(count, 0);
    state->batchSize = singleWorker ? std::max(state->count, 1) : std::max(batchSize, 1);
    state->batchCount = state->count == 0 ? 0 : (state->count + state->batchSize - 1) / state->batchSize;
    if (state->batchCount == 0) {
        state->range = nullptr;
        state->done.store(true);
        return JobHandle(state);
    }
    int runners = std::min(state->batchCount, WorkerCount());
    auto& workers = Arena();
    for (int i = 0; i < runners; ++i) {
        queuedRunners.fetch_add(1, std::memory_order_acq_rel);
        try {
            workers.enqueue(Runner{state});
        } catch (...) {
            // No worker could be started (out of threads or memory): the job is still complete-able,
            // since the thread that completes it runs whatever no worker took.
            queuedRunners.fetch_sub(1, std::memory_order_acq_rel);
            queuedRunners.notify_all();
            break;
        }
    }
    return JobHandle(state);
}

int WorkerCount() {
    const int limit = workerLimit.load(std::memory_order_relaxed);
    return limit > 0 ? limit : DefaultWorkers();
}

void StartWorkers() {
    // One empty task per worker brings every thread up; nobody waits for them.
    detail::Launch([](int, int) {}, WorkerCount(), 1, false);
}

void SetWorkerLimit(int workers) {
    std::lock_guard lock(arenaMutex);
    workerLimit = std::max(workers, 0);
    ReleaseArena();
}

} // namespace jobs

namespace {
struct ScratchArena {
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::vector<std::size_t> sizes;
    std::size_t offset = 0; // into the last chunk
    std::size_t used = 0;   // bytes handed out since the last reset
    unsigned generation = 0; // of the release it has seen
};
thread_local ScratchArena scratch;
// Bumped by ReleaseEverywhere; each thread frees its arena at its next reset when it lags behind.
std::atomic<unsigned> scratchGeneration{0};
} // namespace

void* JobScratch::AllocateBytes(std::size_t bytes, std::size_t alignment, bool zeroed) {
    auto& a = scratch;
    if (bytes == 0) bytes = 1;
    auto fits = [&](std::size_t& start) {
        if (a.chunks.empty()) return false;
        auto base = reinterpret_cast<std::uintptr_t>(a.chunks.back().get());
        std::size_t aligned = ((base + a.offset + alignment - 1) & ~(alignment - 1)) - base;
        if (aligned + bytes > a.sizes.back()) return false;
        start = aligned;
        return true;
    };
    std::size_t start = 0;
    if (!fits(start)) {
        std::size_t size = std::max<std::size_t>(bytes + alignment, 64 * 1024);
        // Unset: Allocate clears what it hands out when asked, and pages never handed out are never
        // touched (a first execution would otherwise fault and clear the whole worst-case size).
        a.chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        a.sizes.push_back(size);
        a.offset = 0;
        fits(start);
    }
    std::byte* p = a.chunks.back().get() + start;
    a.offset = start + bytes;
    a.used += bytes + alignment;
    if (zeroed) std::memset(p, 0, bytes);
    return p;
}

void JobScratch::Reset() noexcept {
    auto& a = scratch;
    const unsigned generation = scratchGeneration.load(std::memory_order_relaxed);
    if (a.generation != generation) {
        // Grown for the work of a scene that is gone: the next execution grows one to its own size.
        a.generation = generation;
        a.chunks.clear();
        a.sizes.clear();
    } else if (a.chunks.size() > 1) {
        // Several chunks were needed: next time one chunk of the combined size serves the execution.
        std::size_t total = 0;
        for (auto s : a.sizes) total += s;
        a.chunks.clear();
        a.sizes.clear();
        // Out of memory here (the execution that needed it may itself have failed for want of it),
        // the arena simply starts empty again: a reset never throws, so a job always counts out.
        try {
            a.chunks.reserve(1);
            a.sizes.reserve(1);
            a.chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(total));
            a.sizes.push_back(total);
        } catch (const std::bad_alloc&) {
            a.chunks.clear();
            a.sizes.clear();
        }
    }
    a.offset = 0;
    a.used = 0;
}

void JobScratch::ReleaseEverywhere() noexcept {
    scratchGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::size_t JobScratch::ReservedBytes() {
    std::size_t total = 0;
    for (auto s : scratch.sizes) total += s;
    return total;
}

} // namespace engine
