#include "engine/jobs/Jobs.h"

#include "engine/core/Compat.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/jobs/detail/JobBackend.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace {
// A level's big job buffers and scratch arenas go back to the system with the level, not with the
// next one's builds.
const bool releasedAtSceneChange = (World::AddSceneChangeRelease(&detail::BlockCache::ReleaseAll),
                                    World::AddSceneChangeRelease(&JobScratch::ReleaseEverywhere), true);
} // namespace

namespace {
std::atomic<int> workerLimit{0};
} // namespace

namespace jobs::detail {

JobBackend& Backend() {
    static const std::unique_ptr<JobBackend> chosen = [] {
        const std::optional<std::string> asked = platform::EnvironmentValue("DEMOLITION_JOBS");
#if DEMOLITION_JOBS_TBB
        if (!asked || *asked == "tbb") return MakeTbbBackend();
#endif
        if (asked && *asked != "inline")
            Log::Warning("DEMOLITION_JOBS=" + *asked +
                         " names no job backend of this build; jobs run inline");
        return MakeInlineBackend();
    }();
    return *chosen;
}

} // namespace jobs::detail

bool JobHandle::IsCompleted() const {
    return !state || state->ObserveDone();
}

void JobHandle::Wait() noexcept {
    if (!state) return;
    if (!state->ObserveDone()) {
        state->RunBatches(); // job exceptions are caught inside
        while (!state->ObserveDone()) state->done.wait(false, std::memory_order_acquire);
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

JobHandle detail::Launch(std::function<void(int, int)> range, int count, int batchSize, bool singleWorker,
                         bool blocking) {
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
    state->HandOver();
    if (blocking)
        Backend().EnqueueBlocking(state);
    else
        Backend().Enqueue(state, std::min(state->batchCount, WorkerCount()));
    return JobHandle(state);
}

int WorkerCount() {
    const int limit = workerLimit.load(std::memory_order_relaxed);
    return limit > 0 ? limit : detail::Backend().DefaultWorkers();
}

void StartWorkers() {
    // One empty task per worker brings every thread up; nobody waits for them.
    detail::Launch([](int, int) {}, WorkerCount(), 1, false, false);
}

void SetWorkerLimit(int workers) {
    workerLimit = std::max(workers, 0);
    detail::Backend().Restart();
}

void WaitForBlockingWork() {
    detail::Backend().WaitForBlocking();
}

const char* BackendName() {
    return detail::Backend().Name();
}

} // namespace jobs

namespace {
struct ScratchArena {
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::vector<std::size_t> sizes;
    std::size_t offset = 0;  // into the last chunk
    std::size_t used = 0;    // bytes handed out since the last reset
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

JobScratch::Mark JobScratch::Save() noexcept {
    const auto& a = scratch;
    return {a.chunks.size(), a.offset, a.used};
}

void JobScratch::Rewind(const Mark& mark) noexcept {
    auto& a = scratch;
    if (mark.used == 0) {
        Reset(); // nothing was held before: the whole arena is free again
        return;
    }
    // An execution nested in one that still holds memory: only what came after the mark goes. The
    // chunks it added are dropped (the outer execution's pointers are all in the older ones).
    while (a.chunks.size() > mark.chunks) {
        a.chunks.pop_back();
        a.sizes.pop_back();
    }
    a.offset = mark.offset;
    a.used = mark.used;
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
