/*
 * Drives coroutines across frames by polling. Awaiting a wait type records in the shared
 * SequenceState what the coroutine waits for; ResumeFrame and ResumeEndOfFrame later test that
 * record and continue the ready ones through Resume. BeginFrame has to set the frame number and
 * time before these passes, since waits are measured against them. Ended sequences stay in the
 * active list, marked done, until Compact drops them after a pass.
 */
#include "engine/sequence/Sequence.h"

#include "engine/profile/FrameProfile.h"

#include <chrono>

#include <algorithm>
#include <vector>

namespace engine {

void detail::SequenceState::Finish() {
    done = true;
    // The handle is cleared before destroy(), so a local's destructor that ends this sequence
    // again finds nothing left to destroy. The promise in the frame also holds a reference to this
    // state, so callers keep their own during the call.
    until = nullptr;
    awaited.reset();
    if (coroutine) {
        auto frame = coroutine;
        coroutine = nullptr;
        frame.destroy();
    }
}

Sequence::~Sequence() {
    // Once adopted, the frame belongs to the scheduler and outlives this object; a moved-from
    // Sequence has no state.
    if (state && state->coroutine && !state->scheduler) state->Finish();
}

namespace {
detail::SequenceState& StateOf(std::coroutine_handle<Sequence::promise_type> h) {
    return *h.promise().state;
}
} // namespace

void SequenceHandle::await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const {
    auto& s = StateOf(waiting);
    s.wait = detail::WaitKind::Sequence;
    s.awaited = state;
}

void NextFrame::await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const {
    auto& s = StateOf(waiting);
    s.wait = detail::WaitKind::NextFrame;
    // A wait begun in frame 10 fails the 10 > 10 test in that frame's pass and resumes in frame
    // 11.
    s.suspendedFrame = s.scheduler ? s.scheduler->CurrentFrame() : 0;
}

void WaitSeconds::await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const {
    auto& s = StateOf(waiting);
    s.wait = detail::WaitKind::Seconds;
    // Time is fixed per frame: 0.5 s awaited at 2.0 wakes at 2.5, so with frames at 2.4 and 2.6 it
    // resumes at 2.6.
    s.wakeTime = (s.scheduler ? s.scheduler->CurrentTime() : 0.0) + seconds;
}

void EndOfFrame::await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const {
    StateOf(waiting).wait = detail::WaitKind::EndOfFrame;
}

void WaitUntil::await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const {
    auto& s = StateOf(waiting);
    s.wait = detail::WaitKind::Until;
    s.until = predicate;
}

SequenceScheduler::~SequenceScheduler() {
    StopAll();
}

SequenceHandle SequenceScheduler::Start(Sequence sequence, const void* owner) {
    SequenceHandle handle = Adopt(std::move(sequence), owner);
    RunFirstStep(handle);
    return handle;
}

SequenceHandle SequenceScheduler::Adopt(Sequence sequence, const void* owner) {
    auto state = sequence.state;
    // An empty, ended or already adopted sequence is not registered again; its handle is still
    // returned.
    if (!state || !state->coroutine || state->scheduler) return SequenceHandle(state);
    state->scheduler = this;
    state->owner = owner;
    active.push_back(state);
    return SequenceHandle(state);
}

void SequenceScheduler::RunFirstStep(const SequenceHandle& handle) {
    if (handle.state && handle.state->scheduler == this && !handle.state->begun) Resume(handle.state);
}

void SequenceScheduler::Stop(const SequenceHandle& handle) {
    auto& state = handle.state;
    if (!state || state->done) return;
    if (state->running) {
        state->stopRequested = true; // finished once its current step suspends
        return;
    }
    state->Finish();
    ++finishedSinceCompact;
}

void SequenceScheduler::Resume(const std::shared_ptr<detail::SequenceState>& state) {
    if (state->done || !state->coroutine) return;
    // Cleared before resuming, because the step itself records its next wait here.
    state->wait = detail::WaitKind::None;
    state->until = nullptr;
    state->awaited.reset();
    state->begun = true;
    state->running = true;
    if (FrameProfile::Enabled()) {
        const auto start = std::chrono::steady_clock::now();
        state->coroutine.resume();
        if (state->profileSection)
            FrameProfile::Add(state->profileSection,
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } else {
        state->coroutine.resume();
    }
    state->running = false;
    // The final suspend keeps a completed frame alive for this check, and an exception ends there
    // too.
    bool ended = state->coroutine.done() || state->stopRequested;
    if (ended) {
        auto error = state->error;
        state->Finish();
        ++finishedSinceCompact;
        if (error && onError) onError(state->owner, error);
    }
}

void SequenceScheduler::ResumeFrame() {
    snapshot = active; // sequences started during this pass wait for their own first wait to pass
    for (auto& state : snapshot) {
        // An earlier sequence in this pass may have stopped this one.
        if (state->done) continue;
        bool ready = false;
        switch (state->wait) {
        case detail::WaitKind::NextFrame:
            ready = currentFrame > state->suspendedFrame;
            break;
        case detail::WaitKind::Seconds:
            ready = currentTime >= state->wakeTime;
            break;
        case detail::WaitKind::Until:
            ready = !state->until || state->until();
            break;
        case detail::WaitKind::Sequence:
            // A sequence awaiting one listed after it sees the end only in the next pass.
            ready = !state->awaited || state->awaited->done;
            break;
        default:
            break;
        }
        if (ready) Resume(state);
    }
    snapshot.clear();
    Compact();
}

void SequenceScheduler::ResumeEndOfFrame() {
    snapshot = active;
    for (auto& state : snapshot)
        if (!state->done && state->wait == detail::WaitKind::EndOfFrame) Resume(state);
    snapshot.clear();
    Compact();
}

void SequenceScheduler::StopAll() {
    // Emptied first, so destructors run by Finish cannot alter the list being walked.
    auto all = std::move(active);
    active.clear();
    for (auto& state : all)
        if (!state->done) state->Finish();
}

int SequenceScheduler::ActiveCount() const {
    return static_cast<int>(std::count_if(active.begin(), active.end(), [](auto& s) { return !s->done; }));
}

void SequenceScheduler::Compact() {
    if (finishedSinceCompact == 0) return;
    std::erase_if(active, [](auto& s) { return s->done; });
    finishedSinceCompact = 0;
}

} // namespace engine
