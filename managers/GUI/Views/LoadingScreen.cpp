#include "managers/GUI/Views/LoadingScreen.h"

#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Brindle::Managers::GUI::Views {

void LoadingScreen::SetProgress(float progress) {
    const float p = std::clamp(progress, 0.0f, 100.0f);
    if (progressBar) progressBar->value = p;
    // nearbyint rounds halves to the even neighbour: 2.5 shows 2, 3.5 shows 4.
    const long shown = std::lrint(std::nearbyint(p));
    if (progressText) progressText->SetText(progressTextTemplate + " " + std::to_string(shown) + "%");
}

void LoadingScreen::Update() {
    const engine::AsyncOperation load = engine::SceneManager::PendingAsyncLoad();
    if (!load.valid()) {
        // The load it stood for is in place (or there is none): the level is playable.
        gameObject().SetActive(false);
        return;
    }
    SetProgress(load.progress() * 100.0f);
}

} // namespace Brindle::Managers::GUI::Views
