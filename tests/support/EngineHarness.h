#pragma once
// The common test bench: a fresh World with its scene, a fixed frame time, and a log capture.
//
//   testing_support::EngineHarness h;
//   auto& go = h.Create("Bomb");
//   go.AddComponent<TimedBomb>();
//   h.Step(30);                                   // 30 frames of h.dt seconds
//   EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning, "not found"));
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <functional>
#include <memory>
#include <string>

namespace testing_support {

class EngineHarness {
public:
    /// `frameTime` is the fixed dt of every Step (defaults to 1/60 s).
    explicit EngineHarness(float frameTime = 1.0f / 60.0f);
    ~EngineHarness();

    engine::World& world() { return *worldPtr; }
    engine::GameObject& Create(std::string name = "GameObject") {
        return world().ActiveScene().CreateGameObject(std::move(name));
    }
    /// Runs `frames` frames of `dt` seconds each.
    void Step(int frames = 1);
    /// Runs frames until `done` returns true or `maxFrames` ran; returns whether it became true.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600);
    /// Runs frames covering at least `seconds` of unscaled time.
    void StepSeconds(float seconds);

    float dt;
    engine::LogCapture log;

private:
    std::unique_ptr<engine::World> worldPtr;
};

} // namespace testing_support
