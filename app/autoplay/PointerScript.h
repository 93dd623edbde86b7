#pragma once
// The machine player's finger: a queue of pointer steps, one per frame, handed to the engine's
// input injection (which applies them at the next frame's input stage). Gestures are built from
// steps: a tap, a swipe, a press held in place.
//
//   autoplay::PointerScript finger;
//   finger.Swipe({100, 900}, {440, 900}, 4);
//   while (!finger.Empty()) { finger.Next(); world.Frame(dt); }
#include "engine/core/Math.h"

#include <deque>

namespace autoplay {

class PointerScript {
public:
    enum class Kind { Down, Move, Up, Wait };
    struct Step {
        Kind kind = Kind::Wait;
        engine::Vector2 at{0.0f};
    };

    bool Empty() const { return steps.empty(); }
    /// True while the finger is on the screen (after a Down that no Up has followed yet).
    bool Held() const { return held; }
    engine::Vector2 Position() const { return position; }

    /// Injects the next step; returns false when there was none.
    bool Next();
    /// Drops the steps not yet taken; lifts the finger if it is down.
    void Cancel();

    void Down(engine::Vector2 at) { steps.push_back({Kind::Down, at}); }
    void Move(engine::Vector2 to) { steps.push_back({Kind::Move, to}); }
    void Up(engine::Vector2 at) { steps.push_back({Kind::Up, at}); }
    void Wait(int frames) {
        for (int i = 0; i < frames; ++i) steps.push_back({Kind::Wait, {}});
    }
    /// Down at `at`, up in the next frame.
    void Tap(engine::Vector2 at) {
        Down(at);
        Up(at);
    }
    /// Down at `from`, `moves` even steps to `to`, up there.
    void Swipe(engine::Vector2 from, engine::Vector2 to, int moves) {
        Down(from);
        for (int i = 1; i <= moves; ++i)
            Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves)));
        Up(to);
    }
    /// Down at `at`, held still for `frames` frames, up.
    void Press(engine::Vector2 at, int frames) {
        Down(at);
        Wait(frames);
        Up(at);
    }

private:
    std::deque<Step> steps;
    bool held = false;
    engine::Vector2 position{0.0f};
};

} // namespace autoplay
