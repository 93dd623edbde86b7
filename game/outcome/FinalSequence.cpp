#include "game/outcome/FinalSequence.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/bombs/ObjectPlacement.h"
#include "managers/Level/LevelManager.h"

#include <algorithm>

using Brindle::Managers::BaseManager;
using Brindle::Managers::Level::LevelManager;

void FinalSequence::Reflect(engine::FieldVisitor& v) {
    v.Field("objectPlacement", objectPlacement);
    v.Field("winFlag", winFlag);
    v.Field("winImg", winImg);
    v.Field("loseImg", loseImg);
    v.Field("winOnce", winOnce);
    v.Field("retrySound", retrySound);
}

void FinalSequence::Start() {
    objectPlacement = engine::FindObjectOfType<ObjectPlacement>();
}

void FinalSequence::Update() {
    if (objectPlacement && objectPlacement->loseSequenceFlag && !winFlag) {
        winFlag = true;
        loseStartedAt = engine::Time::time;
        StartSequence(LoseSequence());
    }
}

void FinalSequence::OnTriggerEnter(engine::Collider& other) {
    // Not guarded by winFlag: each piece that arrives starts a win of its own, unless `winOnce`.
    if (!other.gameObject().CompareTag("OrbitObj")) return;
    if (winOnce && winStarted) return;
    winStarted = true;
    winFlag = true;
    StartSequence(WinSequence());
}

float FinalSequence::LoseSecondsLeft() const {
    if (loseStartedAt < 0.0) return -1.0f;
    return std::max(0.0f, LoseDelay - static_cast<float>(engine::Time::time - loseStartedAt));
}

engine::Sequence FinalSequence::LoseSequence() {
    co_await engine::WaitSeconds(LoseDelay);
    if (loseImg) loseImg->SetActive(true);
}

engine::Sequence FinalSequence::WinSequence() {
    co_await engine::WaitSeconds(WinImageDelay);
    if (winImg) winImg->SetActive(true);
    co_await engine::WaitSeconds(NextLevelDelay);
    if (auto* levels = BaseManager<LevelManager>::Instance()) levels->LoadNextLevel();
}

void FinalSequence::TryAgainButton() {
    // The sound manager outlives the level, so the sound carries over into the replay.
    if (!retrySound.empty() && SoundManager::Instance)
        SoundManager::Instance->PlaySound(retrySound, transform().position(), nullptr);
    if (auto* levels = BaseManager<LevelManager>::Instance()) levels->ReloadCurrentLevel();
}
