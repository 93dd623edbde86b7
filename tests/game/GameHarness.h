#pragma once
// The bench for gameplay tests: a world with physics, input and UI on the null renderer (540 × 960),
// a main camera, and the finger driven through the engine's input injection.
//
//   game_test::GameHarness h;
//   auto& wall = h.Structure("Wall", {0, 0, 0}, {2, 2, 2});    // a box tagged "OrbitObj"
//   h.Press(h.Centre());  h.Step(4);  h.Release(h.Centre());  h.Step();
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "tests/support/EngineHarness.h"

namespace game_test {

class GameHarness : public testing_support::EngineHarness {
public:
    static constexpr int Width = 540;
    static constexpr int Height = 960;

    GameHarness();
    ~GameHarness();

    /// The main camera, at (0, 0, -10) looking along +z.
    engine::Camera& camera() { return *mainCamera; }
    /// The middle of the screen, in pixels.
    static engine::Vector2 Centre() { return {Width * 0.5f, Height * 0.5f}; }

    /// A static box collider of `size` at `position`, tagged "OrbitObj" (a piece of the structure).
    engine::GameObject& Structure(const char* name, engine::Vector3 position, engine::Vector3 size);
    /// A static box collider with no tag.
    engine::GameObject& Box(const char* name, engine::Vector3 position, engine::Vector3 size);

    /// The primary pointer goes down / moves / goes up at the next step.
    void Press(engine::Vector2 at, int button = 0);
    void Move(engine::Vector2 to);
    void Release(engine::Vector2 at, int button = 0);

private:
    engine::Camera* mainCamera = nullptr;
};

} // namespace game_test
