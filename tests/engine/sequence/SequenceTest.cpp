/*
 * Drives coroutine sequences one frame at a time through a harness and checks when they resume,
 * finish or get cancelled. The component Steps keeps a string log that its coroutines and its
 * LateUpdate both append to, so the order of entries shows at which point of a frame a resume
 * happened. The tests start a sequence, advance the world with Step, then compare the log or query
 * the returned handle. Entries with a number carry the frame count, which is 0 before the first
 * step and rises by one per step.
 */
#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/sequence/Sequence.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::EngineHarness;

struct Steps : engine::Component {
    std::vector<std::string> log;
    bool flag = false;
    engine::SequenceHandle inner;

    engine::Sequence NextFrames() {
        log.push_back("a" + std::to_string(engine::Time::frameCount));
        co_await engine::NextFrame();
        log.push_back("b" + std::to_string(engine::Time::frameCount));
        co_await engine::NextFrame();
        log.push_back("c" + std::to_string(engine::Time::frameCount));
    }
    engine::Sequence Seconds(float s) {
        co_await engine::WaitSeconds(s);
        log.push_back("waited@" + std::to_string(engine::Time::frameCount));
    }
    engine::Sequence EndOfFrameThenLate() {
        co_await engine::EndOfFrame();
        log.push_back("end");
    }
    engine::Sequence Until() {
        co_await engine::WaitUntil([this] { return flag; });
        log.push_back("until");
    }
    // Runs the nested wait as a sequence of its own and suspends on its handle, so "outer" can be
    // logged only once the inner wait has ended.
    engine::Sequence Outer() {
        inner = StartSequence(Seconds(0.1f));
        co_await inner;
        log.push_back("outer");
    }
    // The loop has no exit, so this ends only by being stopped. One "tick" is logged before the
    // first suspension, hence already inside StartSequence.
    engine::Sequence Forever() {
        for (;;) {
            log.push_back("tick");
            co_await engine::NextFrame();
        }
    }
    engine::Sequence StopsItself() {
        log.push_back("before");
        // The stop is requested while this very coroutine is running, so the body continues to the
        // next co_await, and that suspension must be its last.
        StopAllSequences();
        co_await engine::NextFrame();
        log.push_back("after");
    }
    void LateUpdate() override { log.push_back("late"); }
};

TEST(SequenceTest, FirstStepRunsInsideStartAndNextFrameResumesAfterUpdate) {
    EngineHarness h;
    auto& s = h.Create().AddComponent<Steps>();
    s.StartSequence(s.NextFrames());
    EXPECT_EQ(s.log, (std::vector<std::string>{"a0"}));
    h.Step(3);
    // Step 1 logs b1 and then its LateUpdate, step 2 does the same with c2, and in step 3 the
    // coroutine has finished, so LateUpdate is alone.
    EXPECT_EQ(s.log, (std::vector<std::string>{"a0", "b1", "late", "c2", "late", "late"}));
}

TEST(SequenceTest, WaitSecondsUsesScaledTime) {
    EngineHarness h(0.1f);
    auto& s = h.Create().AddComponent<Steps>();
    // With 0.1 s frames, 0.2 s have passed after two steps and 0.3 s after three, so a 0.25 s wait
    // ends on frame 3.
    s.StartSequence(s.Seconds(0.25f));
    h.Step(2);
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "waited@3"), 0);
    h.Step(1);
    EXPECT_NE(std::find(s.log.begin(), s.log.end(), "waited@3"), s.log.end());

    s.log.clear();
    engine::Time::timeScale = 0.0f;
    s.StartSequence(s.Seconds(0.05f));
    h.Step(5);
    // rfind with position 0 is a prefix test, so an entry from whichever frame would be caught.
    EXPECT_TRUE(std::none_of(s.log.begin(), s.log.end(), [](auto& l) { return l.rfind("waited", 0) == 0; }))
        << "paused time holds scaled waits";
    // Restoring the scale also releases the wait: one 0.1 s frame exceeds its 0.05 s.
    engine::Time::timeScale = 1.0f;
    h.Step(1);
    EXPECT_TRUE(std::any_of(s.log.begin(), s.log.end(), [](auto& l) { return l.rfind("waited", 0) == 0; }));
}

TEST(SequenceTest, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
    EngineHarness h;
    auto& s = h.Create().AddComponent<Steps>();
    // A frame is run and its entries dropped first, so the log below holds just the frame under
    // test.
    h.Step();
    s.log.clear();
    s.StartSequence(s.EndOfFrameThenLate());
    h.Step();
    EXPECT_EQ(s.log, (std::vector<std::string>{"late", "end"}));
}

TEST(SequenceTest, WaitUntilAndAwaitingAnotherSequence) {
    EngineHarness h(0.05f);
    auto& s = h.Create().AddComponent<Steps>();
    s.StartSequence(s.Until());
    auto outer = s.StartSequence(s.Outer());
    h.Step(1);
    EXPECT_FALSE(outer.IsDone());
    s.flag = true;
    h.Step(3);
    EXPECT_NE(std::find(s.log.begin(), s.log.end(), "until"), s.log.end());
    EXPECT_TRUE(outer.IsDone());
    auto waited = std::find(s.log.begin(), s.log.end(), "waited@2");
    auto after = std::find(s.log.begin(), s.log.end(), "outer");
    ASSERT_NE(after, s.log.end());
    // If the inner 0.1 s wait did not end on frame 2, `waited` is end(), which is not before
    // `after`, so this comparison fails in that case too.
    EXPECT_LT(waited, after);
}

TEST(SequenceTest, StopOneStopAllAndStopFromInside) {
    EngineHarness h;
    auto& s = h.Create().AddComponent<Steps>();
    auto a = s.StartSequence(s.Forever());
    h.Step(2);
    s.StopSequence(a);
    // Stopping takes effect at once: the handle reports done without another step.
    EXPECT_TRUE(a.IsDone());
    s.log.clear();
    h.Step(2);
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "tick"), 0);

    s.StartSequence(s.Forever());
    s.StartSequence(s.Forever());
    s.StopAllSequences();
    // Both loops logged a tick when started, so the log is cleared to count resumes alone.
    s.log.clear();
    h.Step();
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "tick"), 0);

    auto self = s.StartSequence(s.StopsItself());
    h.Step(2);
    EXPECT_TRUE(self.IsDone());
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "after"), 0);
    EXPECT_EQ(h.world().Sequences().ActiveCount(), 0);
}

TEST(SequenceTest, SequencesEndWithDeactivationAndDestruction) {
    EngineHarness h;
    auto& go = h.Create();
    auto& s = go.AddComponent<Steps>();
    auto a = s.StartSequence(s.Forever());
    go.SetActive(false);
    EXPECT_TRUE(a.IsDone());
    go.SetActive(true);
    s.log.clear();
    h.Step(2);
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "tick"), 0) << "reactivation does not revive sequences";

    auto b = s.StartSequence(s.Forever());
    // Destruction is checked after a step, whereas deactivation above is checked immediately.
    engine::Destroy(go);
    h.Step();
    EXPECT_TRUE(b.IsDone());
    EXPECT_EQ(h.world().Sequences().ActiveCount(), 0);
}

TEST(SequenceTest, ExceptionInSequenceIsLoggedAndEndsIt) {
    struct Failing : engine::Component {
        engine::Sequence Run() {
            // Suspending first makes the throw happen on a resume inside Step, not inside
            // StartSequence.
            co_await engine::NextFrame();
            throw std::runtime_error("sequence broke");
        }
    };
    EngineHarness h;
    auto& f = h.Create("failing").AddComponent<Failing>();
    auto handle = f.StartSequence(f.Run());
    h.Step(2);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error, "sequence broke"), 1);
}

} // namespace
