#pragma once
// Timed sequences: work that spans frames, written as a C++20 coroutine. A member function returns
// engine::Sequence and awaits the waits below; a component starts it with StartSequence and it ends
// with its component (destroyed or deactivated) or when stopped.
//
//   engine::Sequence Bomb::CountDown() {
//       co_await engine::WaitSeconds(delay);        // scaled game time
//       Explode();
//       co_await engine::NextFrame();
//       auto fade = StartSequence(Fade());
//       co_await fade;                              // until that sequence has ended
//   }
//
// The first step (up to the first wait) runs at once inside StartSequence.
#include "engine/core/Compat.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class SequenceScheduler;

namespace detail {
enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until, Sequence };

/// Shared between the scheduler, the handles and the coroutine's promise.
struct SequenceState {
    std::coroutine_handle<> coroutine;
    SequenceScheduler* scheduler = nullptr;
    const void* owner = nullptr;
    WaitKind wait = WaitKind::None;
    double wakeTime = 0.0;       // Seconds: scaled time at which to resume
    long suspendedFrame = 0;     // NextFrame: resume in a later frame than this one
    std::function<bool()> until; // Until
    std::shared_ptr<SequenceState> awaited;
    bool begun = false; // its first step has run
    bool running = false;
    bool done = false;
    bool stopRequested = false;
    std::exception_ptr error;
    const char* profileSection = nullptr; // set by ProfileAs: where its resumes count in the frame profile

    /// Destroys the coroutine frame (locals included) without running further.
    void Finish();
};
} // namespace detail

/// The return type of a timed sequence.
class Sequence {
public:
    struct promise_type {
        std::shared_ptr<detail::SequenceState> state = std::make_shared<detail::SequenceState>();
        Sequence get_return_object() {
            state->coroutine = std::coroutine_handle<promise_type>::from_promise(*this);
            return Sequence(state);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    Sequence(Sequence&& other) noexcept : state(std::move(other.state)) {}
    Sequence& operator=(Sequence&&) = delete;
    Sequence(const Sequence&) = delete;
    /// A sequence never handed to a scheduler is destroyed unstarted.
    ~Sequence();

private:
    friend class SequenceScheduler;
    explicit Sequence(std::shared_ptr<detail::SequenceState> s) : state(std::move(s)) {}
    std::shared_ptr<detail::SequenceState> state;
};

/// Refers to a started sequence; `co_await handle` waits until it has ended.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::shared_ptr<detail::SequenceState> s) : state(std::move(s)) {}
    /// True once the sequence has run to its end or was stopped (an empty handle is done).
    bool IsDone() const { return !state || state->done; }
    bool IsValid() const { return state != nullptr; }
    bool operator==(const SequenceHandle& other) const { return state == other.state; }

    bool await_ready() const noexcept { return IsDone(); }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const;
    void await_resume() const noexcept {}

private:
    friend class SequenceScheduler;
    std::shared_ptr<detail::SequenceState> state;
};

/// Resume in the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const;
    void await_resume() const noexcept {}
};

/// Resume once `seconds` of scaled game time have passed (checked once per frame, after Update).
struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const;
    void await_resume() const noexcept {}
};

/// Names the frame-profile section that this sequence's steps count towards ("destruction run"),
/// without waiting: `co_await engine::ProfileAs("mesh rebuild");` as its first statement.
struct ProfileAs {
    const char* section; ///< a string literal
    explicit constexpr ProfileAs(const char* sectionName) noexcept : section(sectionName) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<Sequence::promise_type> self) const noexcept {
        self.promise().state->profileSection = section;
        return false; // go straight on
    }
    void await_resume() const noexcept {}
};

/// Resume at the end of the current frame, after rendering and the GUI.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const;
    void await_resume() const noexcept {}
};

/// Resume in the first frame (after Update) in which `predicate` returns true.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> waiting) const;
    void await_resume() const noexcept {}
};

/// Runs every started sequence at the right point of the frame. The engine owns one; it is fed the
/// frame number and the scaled time at the start of each frame.
class SequenceScheduler {
public:
    /// Called when a sequence ends by an exception: the owner it was started for and the error.
    using ErrorHandler = std::function<void(const void* owner, std::exception_ptr error)>;

    SequenceScheduler() = default;
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    void SetErrorHandler(ErrorHandler handler) { onError = std::move(handler); }
    void BeginFrame(long frame, double scaledTime) {
        currentFrame = frame;
        currentTime = scaledTime;
    }
    long CurrentFrame() const { return currentFrame; }
    double CurrentTime() const { return currentTime; }

    /// Starts `sequence` for `owner` and runs its first step now.
    SequenceHandle Start(Sequence sequence, const void* owner);
    /// Registers `sequence` for `owner` without running it; RunFirstStep then runs its first step.
    /// Lets the owner record the handle before that step (which may stop it) runs.
    SequenceHandle Adopt(Sequence sequence, const void* owner);
    void RunFirstStep(const SequenceHandle& handle);
    /// Ends the sequence without running further (after its current step if it is running now).
    void Stop(const SequenceHandle& handle);
    /// Resumes sequences waiting for the next frame, for seconds, for a condition or for another
    /// sequence whose wait is over.
    void ResumeFrame();
    /// Resumes sequences waiting for the end of the frame.
    void ResumeEndOfFrame();
    /// Ends every sequence (engine shutdown).
    void StopAll();
    /// Number of sequences not yet ended.
    int ActiveCount() const;

private:
    void Resume(const std::shared_ptr<detail::SequenceState>& state);
    void Compact();

    std::vector<std::shared_ptr<detail::SequenceState>> active;
    std::vector<std::shared_ptr<detail::SequenceState>> snapshot;
    ErrorHandler onError;
    long currentFrame = 0;
    double currentTime = 0.0;
    int finishedSinceCompact = 0;
};

} // namespace engine
