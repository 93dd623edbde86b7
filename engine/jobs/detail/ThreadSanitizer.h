#pragma once
// Hand-off marks for ThreadSanitizer. oneTBB is not built with it, so the queue a job travels
// through on its way to a worker is invisible to it: these marks tell it that what a thread wrote
// before handing a job over happens before the worker runs the job, and that what the job wrote
// happens before the thread that sees it done reads its results. Outside a TSan build they are
// empty and cost nothing.
#if defined(__SANITIZE_THREAD__)
#define DEMOLITION_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DEMOLITION_TSAN 1
#endif
#endif

#if defined(DEMOLITION_TSAN)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace engine::detail {

/// Everything the calling thread wrote so far is seen by whoever calls `TsanAcquire(sync)` later.
inline void TsanRelease([[maybe_unused]] const void* sync) {
#if defined(DEMOLITION_TSAN)
    __tsan_release(const_cast<void*>(sync));
#endif
}

/// Pairs with every `TsanRelease(sync)` that came before.
inline void TsanAcquire([[maybe_unused]] const void* sync) {
#if defined(DEMOLITION_TSAN)
    __tsan_acquire(const_cast<void*>(sync));
#endif
}

} // namespace engine::detail
