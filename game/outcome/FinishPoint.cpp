/*
 * Ends a level from the trigger callback and restores the game speed when the next finish point
 * starts. The two methods share nothing but the global time scale.
 */
#include "game/outcome/FinishPoint.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "managers/GUI/GuiManager.h"

using Brindle::Managers::BaseManager;
using Brindle::Managers::GUI::GuiManager;

void FinishPoint::Start() {
    engine::Time::timeScale = 1.0f;
}

void FinishPoint::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Ball")) return;
    engine::Time::timeScale = WinTimeScale;
    // A missing sound manager skips only the sound; the win screen still follows.
    if (SoundManager* sounds = SoundManager::Instance.Get()) sounds->PlaySound("NextLevelSound", transform().position(), nullptr);
    if (auto* gui = BaseManager<GuiManager>::Instance()) gui->WinScreen();
}
