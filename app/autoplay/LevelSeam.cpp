/*
 * Finds the running level manager afresh on each call and works on its level data, so no manager
 * pointer or level list is kept between calls. The one piece of state is an observer shared by
 * every instance, which hears of an opening before the load is asked for.
 */
#include "app/autoplay/LevelSeam.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "managers/Level/LevelManager.h"

namespace autoplay {

namespace {
using Brindle::Managers::Level::LevelManager;

/// The running level manager, looked up quietly: asking its registry before it exists logs an error.
LevelManager* Levels() {
    return engine::FindObjectOfType<LevelManager>();
}

// A static local, built on first use, so that the static and the member calls share one observer.
// It is empty until one is set, hence the test before each call.
LevelSeam::OpenObserver& Observer() {
    static LevelSeam::OpenObserver observer;
    return observer;
}
} // namespace

bool LevelSeam::Ready() const {
    return Levels() != nullptr;
}

std::vector<std::string> LevelSeam::Scenes() const {
    std::vector<std::string> scenes;
    if (auto* levels = Levels())
        for (const auto& level : levels->GetLevelData()) scenes.push_back(level.scene);
    return scenes;
}

std::optional<int> LevelSeam::IndexOf(const std::string& scene) const {
    const auto scenes = Scenes();
    // When a scene is listed twice, the first place wins.
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == scene) return static_cast<int>(i);
    return std::nullopt;
}

void LevelSeam::Open(int index) {
    auto* levels = Levels();
    if (!levels || index < 0 || index >= static_cast<int>(levels->GetLevelData().size())) return;
    if (Observer()) Observer()(index, levels->GetLevelData()[static_cast<std::size_t>(index)].scene);
    // LoadLevel is handed only the level's data, so the index is set first to keep the two in
    // step.
    levels->CurrentLevelIndex = index;
    levels->LoadLevel(levels->GetLevelData()[static_cast<std::size_t>(index)]);
}

void LevelSeam::OpenScene(const std::string& scene) {
    if (Observer()) Observer()(-1, scene);
    engine::SceneManager::LoadScene(scene);
}

void LevelSeam::SetOpenObserver(OpenObserver observer) {
    Observer() = std::move(observer);
}

} // namespace autoplay
