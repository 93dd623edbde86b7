#pragma once
// One level of the game: the scene to load. The level list is the `levelData` array of the level
// manager in assets/scenes/MainMenu.json, in play order:
//
//   "levelData": [{"id": 1, "scene": "Level01"}, {"id": 2, "scene": "Level02"}]
#include "engine/core/Reflect.h"

#include <cstdint>
#include <string>

namespace Brindle::Managers::Level {

struct LevelData {
    /// Level number for the people who make levels; the game does not read it.
    std::int32_t id = 0;
    /// Name of the level's scene (assets/scenes/NAME.json).
    std::string scene;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("id", id);
        v.Field("scene", scene);
    }
};

} // namespace Brindle::Managers::Level
