/*
 * Builds the gameplay bench on the engine harness: the services go into the world first, then a
 * tagged camera, and tests add boxes and pointer events through thin helpers. The pointer helpers
 * inject into engine::Input and do not advance the world, so a test has to step before it sees an
 * effect.
 */
#include "tests/game/GameHarness.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/InputService.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UiService.h"
#include "game/ui/UIFill.h"

namespace game_test {

GameHarness::GameHarness() {
    engine::RenderOptions options;
    // The null backend still gets a width and height, which the tests rely on when they turn
    // screen pixels into swipes and touches.
    options.backend = engine::RenderBackend::Null;
    options.width = Width;
    options.height = Height;
    world().AddService(engine::CreateRenderService(options));
    world().AddService(std::make_unique<engine::InputService>());
    world().AddService(std::make_unique<engine::UiService>());
    world().AddService(std::make_unique<engine::PhysicsWorld>());
    auto& cam = Create("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({0.0f, 0.0f, -10.0f});
    mainCamera = &cam.AddComponent<engine::Camera>();
}

GameHarness::~GameHarness() {
    // Both are static and would outlive this world: a held key or a ring from a finished test
    // would carry over into the next one.
    engine::Input::Reset();
    UIFill::Instance.Reset();
}

engine::GameObject& GameHarness::Box(const char* name, engine::Vector3 position, engine::Vector3 size) {
    auto& go = Create(name);
    go.transform().SetPosition(position);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    return go;
}

engine::GameObject& GameHarness::Structure(const char* name, engine::Vector3 position, engine::Vector3 size) {
    auto& go = Box(name, position, size);
    // The tag is the one thing that sets a structure piece apart from a plain box.
    go.tag = "OrbitObj";
    return go;
}

void GameHarness::Press(engine::Vector2 at, int button) {
    engine::Input::InjectPointerDown(at, button);
}

void GameHarness::Move(engine::Vector2 to) {
    engine::Input::InjectPointerMove(to);
}

void GameHarness::Release(engine::Vector2 at, int button) {
    engine::Input::InjectPointerUp(at, button);
}

} // namespace game_test
