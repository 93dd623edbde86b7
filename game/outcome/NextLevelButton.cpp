/*
 * Runs one click through the level manager, the win screen, the time scale and the GUI manager, in
 * that order. A missing manager or screen skips only its own step.
 */
#include "game/outcome/NextLevelButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "managers/GUI/GuiManager.h"
#include "managers/Level/LevelManager.h"

using Brindle::Managers::BaseManager;

void NextLevelButton::OnClickButton() {
    if (auto* levels = BaseManager<Brindle::Managers::Level::LevelManager>::Instance()) levels->LoadNextLevel();
    if (winScreen) winScreen->SetActive(false);
    engine::Time::timeScale = 1.0f;
    if (auto* gui = BaseManager<Brindle::Managers::GUI::GuiManager>::Instance()) gui->ShowLoadingScreen(true);
}
