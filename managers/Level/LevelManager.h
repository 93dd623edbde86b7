#pragma once
// Plays the levels in order. On its first frame it loads the first level; the win and retry flows
// move on or replay through it. Every change of level is reported to the publisher's analytics
// (level started, completed, failed, with the level index).
//
//   if (auto* levels = Brindle::Managers::BaseManager<LevelManager>::Instance())
//       levels->LoadNextLevel();          // after the last level: back to the first, with one info line
//
// Scenes load asynchronously; the level manager survives the scene change, so its loading
// sequence runs to the end. The level index lives in memory only: every launch starts at level 0.
#include "engine/core/Reflect.h"
#include "engine/scene/SceneManager.h"
#include "engine/sequence/Sequence.h"
#include "managers/BaseManager.h"
#include "managers/Level/LevelData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Brindle::Managers::Level {

class LevelManager : public BaseManager<LevelManager> {
public:
    /// Index into the level list of the level being played.
    std::int32_t CurrentLevelIndex = 0;

    /// Reports level started with CurrentLevelIndex and loads `level`'s scene. The index stays.
    void LoadLevel(const LevelData& level);
    /// Moves to the next level (the first again after the last one) and loads it.
    void LoadNextLevel();
    /// Reports level failed and loads the current level again.
    void ReloadCurrentLevel();

    /// The levels in play order.
    const std::vector<LevelData>& GetLevelData() const { return levelData; }
    /// Replaces the level list (scenes built in code; files set it through the "levelData" field).
    void SetLevelData(std::vector<LevelData> levels) { levelData = std::move(levels); }

    void Start() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("levelData", levelData);
        v.Field("CurrentLevelIndex", CurrentLevelIndex);
    }

protected:
    void Initialize() override {}

private:
    /// Loads scene `scene` asynchronously and logs when it is in place.
    engine::Sequence LoadSceneSequence(std::string scene);
    /// True when `index` names an entry of the list; logs an error otherwise.
    bool IsLevelIndex(std::int64_t index) const;

    std::vector<LevelData> levelData;
};

} // namespace Brindle::Managers::Level
