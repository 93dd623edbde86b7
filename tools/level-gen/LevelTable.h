#pragma once
// The twelve levels of the game, in play order: what each one stands, how big it is, how it breaks,
// how many bombs the player gets, where the goal zone waits and how the level is lit. The level
// scenes are made from this table, so a level's numbers live here only.
//
//   for (const auto& level : levelgen::Levels()) {
//       levelgen::LevelModel model = levelgen::BuildLevelModel(level);
//       levelgen::GoalBox goal = levelgen::GoalZoneBox(level);   // in model cells
//   }
#include "tools/level-gen/LevelModels.h"

#include <glm/vec3.hpp>
#include <glm/gtc/type_precision.hpp>

#include <span>
#include <string>
#include <vector>

namespace levelgen {

/// The side of the structure the goal zone lies on, in model axes (z is up). Every model shows its
/// face (doors, gates, stairs, the statue's face) to -y, the front. The voxel object's mesh turns
/// model (x, y, z) into scene (x, z, -y), so the front looks down the scene's +z: a level camera
/// that starts facing the structure stands on the +z side.
enum class GoalSide { Left, Right, Front, Back }; // -x, +x, -y, +y

/// Where a piece has to land: a box on the ground beside the structure. Distances are in model
/// cells, measured from the model's box on that side.
struct GoalZone {
    GoalSide side;
    int distance;    ///< gap between the model's box and the zone's near edge
    int shift;       ///< offset along the side from the model's centre line (+x or +y)
    glm::ivec3 size; ///< along the side, away from it, height
};

/// How the level is lit and what lies behind it.
struct LevelLook {
    glm::u8vec3 sky;      ///< clear colour at the horizon
    glm::u8vec3 ground;   ///< colour of the ground the structure stands on
    float sunElevation;   ///< degrees above the horizon
    float sunAzimuth;     ///< degrees around the up axis, 0 = from the front (-y)
    float ambient;        ///< 0..1 share of the light that reaches shadowed faces
    float cameraYaw = 0;    ///< where the camera starts: degrees around the up axis, 0 = in front, + = to the right
    float cameraPitch = 20; ///< degrees it looks down
};

struct LevelDescription {
    int number;              ///< 1..12, the play order
    const char* name;        ///< shown to the player ("Crate Stack")
    ModelBuilder build;      ///< draws the model
    glm::ivec3 size;         ///< canvas extents in cells
    int destructionType;     ///< VoxelObject::DestructionType the scene sets (0..3)
    int bombs;               ///< bombs the player gets
    GoalZone goal;           ///< where a piece has to land
    float fragRadiusMin = 0; ///< prepared fragments (type 3): sphere radii of the carving, in cells
    float fragRadiusMax = 0;
    std::uint32_t seed = 0;  ///< grain and noise of the model, seed of the fragment carving
    LevelLook look{};
    float push = 1;          ///< scales the blast's shove on loose pieces and the launch of broken-off ones
    bool detachIslands = false; ///< what a blast cuts off leaves as a body of its own (a tower blown at its foot falls)
    /// The pieces are shown as the VOX editor shows them (mirrorToEditorView): a model made
    /// elsewhere, whose text or handed details must read the right way round. Set by name only
    /// (`level.mirrored = true`); the level table's rows end before it.
    bool mirrored = false;
};

/// Every level, in play order.
std::span<const LevelDescription> Levels();
/// The level with this number (1..12), or null.
const LevelDescription* FindLevel(int number);

/// "Level01" .. "Level12": the stem of the level's model (and scene) file.
std::string LevelStem(const LevelDescription& level);
const char* GoalSideName(GoalSide side);
/// "PassiveVoxelRemoval" .. "PreCalculatedFragments".
const char* DestructionTypeName(int type);
/// Whether the level ships fragment files beside its model (destruction type 3).
inline bool UsesPreparedFragments(const LevelDescription& level) { return level.destructionType == 3; }

/// The goal zone as a box [lo, hi) in model cells (it lies outside the model's box).
struct GoalBox {
    glm::ivec3 lo, hi;
};
GoalBox GoalZoneBox(const LevelDescription& level);

/// A level's model: its canvas drawn by the level's builder, the palette it used, and its parts
/// (model i of the written file is parts[i]).
struct LevelModel {
    VoxelCanvas canvas;
    LevelPalette palette;
    std::vector<CanvasPart> parts;
};
LevelModel BuildLevelModel(const LevelDescription& level);

} // namespace levelgen
