#pragma once
// The game clock, advanced by the engine once per frame (and per fixed step for fixedTime).
// Game code reads it; only the engine's frame loop writes it, apart from `timeScale`.
//
//   position += velocity * engine::Time::deltaTime;
//   engine::Time::timeScale = 0.0f;               // pause: scaled waits and physics stop
namespace engine {

struct Time {
    /// Scaled seconds of this frame (inside FixedUpdate: the fixed step).
    static inline float deltaTime = 0.0f;
    /// Seconds of this frame regardless of the time scale.
    static inline float unscaledDeltaTime = 0.0f;
    /// Game-speed factor; 1 is normal speed, 0 pauses scaled time.
    static inline float timeScale = 1.0f;
    /// Scaled seconds since start-up.
    static inline double time = 0.0;
    /// Unscaled seconds since start-up.
    static inline double unscaledTime = 0.0;
    /// Length of one physics step.
    static inline float fixedDeltaTime = 0.02f;
    /// Scaled time at the current fixed step.
    static inline double fixedTime = 0.0;
    /// Frames begun since start-up (the first frame is 1).
    static inline long frameCount = 0;
    /// Longest scaled frame time that feeds the fixed steps (avoids a spiral after a stall).
    static inline float maximumDeltaTime = 1.0f / 3.0f;

    /// Back to start-up values (a new engine instance, a test).
    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        timeScale = 1.0f;
        time = unscaledTime = fixedTime = 0.0;
        fixedDeltaTime = 0.02f;
        frameCount = 0;
        maximumDeltaTime = 1.0f / 3.0f;
    }
};

} // namespace engine
