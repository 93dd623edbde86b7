#pragma once
// The pointer as game code reads it: the primary pointer is mouse button 0 or the first touch;
// button 1 is the secondary (right) mouse button. "Down" and "Up" are true only in the frame the
// change happened; "held" is true from the frame it went down until it goes up. Positions are
// screen pixels with the origin at the bottom left.
//
// The state advances once per frame in the InputService (the world's input stage). Tests and bots
// drive it through the Inject* calls, which take effect at the next frame's input stage, in order:
//
//   engine::Input::InjectPointerDown({270, 480});
//   h.Step();                                         // GetMouseButtonDown(0) is true in this frame
//   engine::Input::InjectPointerMove({300, 480});
//   engine::Input::InjectPointerUp({300, 480});
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

struct PlatformEvent;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen.
struct Touch {
    std::int64_t fingerId = 0;   ///< stable while the finger stays down
    Vector2 position{0.0f};      ///< pixels, origin bottom left
    Vector2 deltaPosition{0.0f}; ///< movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    /// Mouse button (0 primary, 1 secondary, 2 middle) went down in this frame.
    static bool GetMouseButtonDown(int button);
    /// Mouse button is held (including the frame it went down).
    static bool GetMouseButton(int button);
    /// Mouse button went up in this frame.
    static bool GetMouseButtonUp(int button);
    /// The primary pointer's position in pixels (z = 0).
    static Vector3 mousePosition();
    /// Movement of the pointer since the last frame.
    static Vector2 mouseDelta();
    /// Fingers on the screen this frame (including ones lifted this frame).
    static int touchCount();
    /// Finger `index` (0-based, in the order they went down); a default touch when out of range.
    static Touch GetTouch(int index);

    /// Keyboard key `key` (a letter, digit or space; letters in either case) is held.
    static bool GetKey(char key);
    /// Key `key` went down in this frame.
    static bool GetKeyDown(char key);

    /// Queues input for the next input stage.
    static void InjectPointerDown(Vector2 position, int button = 0);
    static void InjectPointerMove(Vector2 position);
    static void InjectPointerUp(Vector2 position, int button = 0);
    static void InjectTouchDown(std::int64_t fingerId, Vector2 position);
    static void InjectTouchMove(std::int64_t fingerId, Vector2 position);
    static void InjectTouchUp(std::int64_t fingerId, Vector2 position);
    static void InjectKeyDown(char key);
    static void InjectKeyUp(char key);
    static void InjectEvent(const PlatformEvent& event);
    /// Every event this frame's input stage applied (the platform's, then the injected ones), in
    /// order: what a recording of the player's input keeps.
    static const std::vector<PlatformEvent>& FrameEvents();

    /// Forgets every state and queued event (a new world).
    static void Reset();
    /// Starts a new frame: clears the one-frame flags and applies `platformEvents`, then the injected ones.
    static void NewFrame(const std::vector<PlatformEvent>& platformEvents);
};

} // namespace engine
