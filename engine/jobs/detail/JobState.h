#pragma once
// The shared state of one scheduled job: its batches, who has claimed them, and how it ended. The
// handle, the backends' runners and the threads inside Complete() all hold it.
#include "engine/jobs/Jobs.h"
#include "engine/jobs/detail/ThreadSanitizer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

namespace engine::detail {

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
        TsanAcquire(this); // the job as it was handed over
        for (;;) {
            int batch = nextBatch.fetch_add(1, std::memory_order_relaxed);
            if (batch >= batchCount) return;
            int begin = batch * batchSize;
            int end = std::min(count, begin + batchSize);
            int finished = 1;
            const JobScratch::Mark scratchMark = JobScratch::Save();
            try {
                range(begin, end);
            } catch (...) {
                Fail(std::current_exception());
                // The batches nobody has claimed yet will never run: they count as finished now,
                // so that the job still reaches its end.
                int unclaimed = nextBatch.exchange(batchCount, std::memory_order_relaxed);
                finished += std::max(0, batchCount - unclaimed);
            }
            JobScratch::Rewind(scratchMark);
            // Every batch's writes reach whoever finishes the job last, and through it the waiter.
            TsanRelease(&finishedBatches);
            if (finishedBatches.fetch_add(finished, std::memory_order_acq_rel) + finished == batchCount) {
                TsanAcquire(&finishedBatches);
                range = nullptr; // the job copy goes as soon as its work is done
                TsanRelease(&done);
                done.store(true, std::memory_order_release);
                done.notify_all();
            }
        }
    }

    /// True once every batch has run; what the job wrote is then safe to read.
    bool ObserveDone() const {
        if (!done.load(std::memory_order_acquire)) return false;
        TsanAcquire(&done);
        return true;
    }

    /// Marks the job's set-up as handed over, just before a backend queues it.
    void HandOver() const { TsanRelease(this); }

    void Fail(std::exception_ptr e) {
        std::lock_guard lock(errorMutex);
        if (!error) error = std::move(e);
        failed.store(true, std::memory_order_release);
    }
};

} // namespace engine::detail
