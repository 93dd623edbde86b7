/*
 * Switches the overlay's screens on request and runs coin flights as sequences, one per coin, so
 * several can be in the air at once. StartCoinMove resolves the camera, the end point and the
 * coin, then MoveCoin carries the coin frame by frame and reports its arrival. The screens and
 * labels are optional references, checked before use.
 */
#include "managers/GUI/GuiManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/scene/Instantiate.h"
#include "managers/Game/GameManager.h"
#include "managers/Level/LevelManager.h"

#include <algorithm>
#include <string>

namespace Brindle::Managers::GUI {

void GuiManager::Start() {
    if (auto* game = BaseManager<Game::GameManager>::Instance(); game && gemText)
        gemText->SetText(std::to_string(game->GetPlayerGold()));
    if (!cam) cam = engine::Camera::main();
}

Views::LoadingScreen* GuiManager::ShowLoadingScreen(bool state) {
    if (!loadingScreen) {
        engine::Log::Error("GuiManager has no loading screen to show.", this);
        return nullptr;
    }
    loadingScreen->gameObject().SetActive(state);
    // Progress is reset when hiding as well, so an old value does not show at the next load.
    loadingScreen->SetProgress(0.0f);
    return loadingScreen.Get();
}

void GuiManager::WinScreen() {
    if (winScreenUI) winScreenUI->SetActive(true);
}

void GuiManager::OnClickButton() {
    if (auto* levels = BaseManager<Level::LevelManager>::Instance()) levels->LoadNextLevel();
    if (winScreenUI) winScreenUI->SetActive(false);
    ShowLoadingScreen(true);
}

engine::Camera* GuiManager::FlightCamera() {
    // Checked again for each flight because this manager outlives scenes, and a camera found
    // earlier may have gone with its scene.
    if (!cam) cam = engine::Camera::main();
    return cam.Get();
}

void GuiManager::StartCoinMove(engine::Vector3 _initial, std::function<void()> onComplate) {
    engine::Camera* camera = FlightCamera();
    // On this and the next early return onComplate is not run, so a caller must not rely on it for
    // anything that has to happen.
    if (!camera || !target) {
        engine::Log::Error(
            std::string("GuiManager cannot fly a coin: no ") + (camera ? "target" : "camera") + ".", this);
        return;
    }
    const engine::Vector3 screen = target->transform().position();
    // The end point is computed once, at launch; a camera that moves during the flight does not
    // shift it.
    const engine::Vector3 endPoint = camera->ScreenToWorldPoint({screen.x, screen.y, 15.0f});
    engine::GameObject* coin = engine::Instantiate(coinPrefab, &transform());
    if (!coin) return; // Instantiate said why
    StartSequence(MoveCoin(coin, _initial, endPoint, std::move(onComplate)));
}

engine::Sequence GuiManager::MoveCoin(engine::Ref<engine::GameObject> obj, engine::Vector3 startPos,
                                      engine::Vector3 endPos, std::function<void()> onComplate) {
    float t = 0.0f;
    while (t < 1.0f) {
        // At speed 2, a frame of 0.1 seconds advances t by 0.2. The speed must be positive or the
        // loop does not end, and a slowed time scale stretches the flight.
        t += speed * engine::Time::deltaTime;
        // The clamp puts the last step exactly on endPos when t passes 1. The reference is tested
        // each frame because the coin may be destroyed in flight.
        if (obj) obj->transform().SetPosition(startPos + (endPos - startPos) * std::clamp(t, 0.0f, 1.0f));
        co_await engine::EndOfFrame();
    }
    // Runs even if the coin has gone, and before a surviving coin is removed.
    if (onComplate) onComplate();
    if (obj) engine::Destroy(obj.Get());
}

} // namespace Brindle::Managers::GUI
