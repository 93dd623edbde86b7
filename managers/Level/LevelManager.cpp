#include "managers/Level/LevelManager.h"

#include "engine/core/Log.h"
#include "engine/sdk/QuorvelSdk.h"

namespace Brindle::Managers::Level {

void LevelManager::Start() {
    // Every launch begins with the first level, whatever index the scene file holds.
    if (!IsLevelIndex(0)) return;
    LoadLevel(levelData[0]);
}

void LevelManager::LoadLevel(const LevelData& level) {
    engine::QuorvelSdk::Get().LevelStarted(CurrentLevelIndex);
    StartSequence(LoadSceneSequence(level.scene));
}

void LevelManager::LoadNextLevel() {
    if (!IsLevelIndex(0)) return;
    std::int32_t next = CurrentLevelIndex + 1;
    if (next < 0 || next >= static_cast<std::int32_t>(levelData.size())) {
        // No level after the last one: the game goes round again from the first.
        engine::Log::Info("Level " + std::to_string(CurrentLevelIndex) +
                              " was the last one; playing the levels again from the first.",
                          this);
        next = 0;
    }
    CurrentLevelIndex = next;
    engine::Log::Info("YENİ LOGGGGGGGG" + levelData[next].scene, this);
    auto& sdk = engine::QuorvelSdk::Get();
    sdk.LevelStarted(next);
    sdk.LevelCompleted(next);
    LoadLevel(levelData[next]);
}

void LevelManager::ReloadCurrentLevel() {
    if (!IsLevelIndex(CurrentLevelIndex)) return;
    engine::QuorvelSdk::Get().LevelFailed(CurrentLevelIndex);
    LoadLevel(levelData[CurrentLevelIndex]);
}

bool LevelManager::IsLevelIndex(std::int64_t index) const {
    if (levelData.empty()) {
        engine::Log::Error("LevelManager has no levels to load: its level list is empty.", this);
        return false;
    }
    if (index < 0 || index >= static_cast<std::int64_t>(levelData.size())) {
        engine::Log::Error("Level index " + std::to_string(index) + " is outside the level list (" +
                               std::to_string(levelData.size()) + " levels).",
                           this);
        return false;
    }
    return true;
}

engine::Sequence LevelManager::LoadSceneSequence(std::string scene) {
    engine::Log::Info("Loading scene " + scene + ".", this);
    engine::AsyncOperation load = engine::SceneManager::LoadSceneAsync(scene);
    while (!load.isDone()) co_await engine::NextFrame();
    // A load replaced by a later one, or one that failed, has already said so.
    if (load.succeeded()) engine::Log::Info("Scene " + scene + " loaded.", this);
}

} // namespace Brindle::Managers::Level
