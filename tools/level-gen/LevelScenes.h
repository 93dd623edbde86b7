#pragma once
// The level scenes: each level's scene is the BombLevel template with the template's tower swapped
// for the level's model (one voxel object per piece), and the goal zone, bombs, camera, light,
// sky and ground taken from the level table. The menu's level list names the twelve scenes.
//
//   std::vector<levelgen::AssetFile> files =
//       levelgen::LevelSceneFiles(ReadText("assets/scenes/BombLevel.json"), ReadText("assets/scenes/MainMenu.json"));
//   for (auto& file : files) Write("assets/" + file.path, file.text);   // scenes/Level01.json ...
#include "tools/level-gen/LevelTable.h"

#include <glm/vec3.hpp>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace levelgen {

/// A file below the asset root and its whole text.
struct AssetFile {
    std::string path; ///< relative to the asset root, with '/'
    std::string text;
};

/// A template or menu scene that lacks what the level scenes are made from.
class SceneTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where a level's pieces and goal zone stand in the scene: model cells (x, y across, z up) to
/// scene units (x, z up, -y), the model's box centred on the origin in x and z.
struct SceneMapping {
    glm::ivec3 modelSize;
    /// Where the object of the piece at cell (0, 0, 0) stands: the model's box centred in x and z.
    glm::vec3 Origin() const;
    /// The scene point of a corner point of model cells (cell i spans [i, i + 1)).
    glm::vec3 Corner(glm::vec3 cells) const;
    /// Where the object of a piece whose lowest cell is `lo` stands.
    glm::vec3 PieceOrigin(glm::ivec3 lo) const;
};

/// Whether the level stands its model turned half a turn about the up axis. A blast drives what it
/// breaks off (and a loose piece it shoves) towards the object that carries the piece's collider,
/// which stands at the model's first cell: its -x, front, bottom corner. A goal zone on the +x or
/// back side of the model's box is only reached once the model is turned so that corner faces it.
/// The goal zone itself stays where the table puts it; the sun and the camera turn with the model.
/// A mirrored model (shown as the editor shows it) has its first cell at the +x, front corner: the
/// left and back sides are the ones it has to turn for.
inline bool TurnedHalfRound(const LevelDescription& level) {
    if (level.mirrored) return level.goal.side == GoalSide::Left || level.goal.side == GoalSide::Back;
    return level.goal.side == GoalSide::Right || level.goal.side == GoalSide::Back;
}

/// How the start camera looks at the level.
struct CameraView {
    glm::vec3 position;
    glm::vec3 euler;  ///< degrees: pitch, yaw, roll
    float distance;   ///< from the point it looks at
};
/// The closest camera at the level's yaw and pitch that shows the whole model and goal zone on a
/// portrait screen (540 x 960, vertical field of view 60°), with room for the labels at the top.
CameraView FrameLevel(const LevelDescription& level, const LevelModel& model);
/// The same for pieces that come from elsewhere (a designer's model file), not from a canvas.
CameraView FrameLevel(const LevelDescription& level, std::span<const CanvasPart> parts);

/// The scene of one level, as JSON text, made from the template's text.
std::string LevelSceneText(std::string_view templateText, const LevelDescription& level, const LevelModel& model);
/// The same for pieces that come from elsewhere; piece i is model i of the level's file.
std::string LevelSceneText(std::string_view templateText, const LevelDescription& level,
                           std::span<const CanvasPart> parts);

/// The menu scene's text with the level manager's list replaced by Level01..Level12.
std::string MenuWithLevelList(std::string_view menuText);

/// Everything the levels add to the assets: the twelve scenes, their ground materials and the menu
/// with its level list. Throws SceneTemplateError naming what the template or the menu lacks.
std::vector<AssetFile> LevelSceneFiles(std::string_view templateText, std::string_view menuText);

} // namespace levelgen
