/*
 * Keeps the level descriptions in one constant array and turns a description into names, a goal
 * box or a finished model. Callers reach the rows through a view or a lookup by number, and both
 * refer to the array itself. The other functions use only their argument, so they also accept a
 * description that is not in the table, as MakeModelLevel does for its goal zone. Building a model
 * runs the builder stored in the description and then collects the parts it drew.
 */
#include "tools/level-gen/LevelTable.h"

#include <array>
#include <cstdio>

namespace levelgen {

namespace {

using G = GoalSide;

// Sizes grow with the level; every destruction style comes early and again later; bomb counts
// start generous and end tight. Styles 0 and 1 leave no tagged pieces behind, so those levels stand
// loose parts (crates, towers, a statue) that a blast has to push over into the zone. Style 3 is
// kept for solid, chunky structures whose pieces read well as blocks. Goal zones lie off-centre
// and at a distance where only a piece sent the right way arrives.
const std::array<LevelDescription, 12> kLevels = {{
    {1, "Crate Stack", CrateStack, {16, 16, 16}, 0, 5, {G::Front, 3, -3, {16, 10, 8}}, 0, 0, 101,
     {{150, 206, 240}, {118, 186, 92}, 50, 30, 0.45f, 20, 25}},
    {2, "Watchtower", Watchtower, {16, 16, 36}, 1, 5, {G::Right, 12, 0, {14, 14, 8}}, 0, 0, 102,
     {{160, 212, 244}, {112, 180, 86}, 45, -40, 0.45f, -20, 18}, 1.0f, true},
    {3, "House Row", HouseRow, {48, 16, 24}, 3, 4, {G::Back, 4, 12, {12, 10, 8}}, 2.5f, 4.5f, 103,
     {{170, 214, 238}, {124, 188, 96}, 55, 20, 0.5f, 20, 30}},
    {4, "Step Pyramid", StepPyramid, {48, 48, 24}, 2, 4, {G::Left, 1, -10, {18, 14, 8}}, 0, 0, 104,
     {{246, 206, 150}, {226, 194, 136}, 35, 60, 0.4f, -25, 30}, 2.0f},
    {5, "Stone Bridge", StoneBridge, {64, 16, 32}, 3, 4, {G::Front, 3, 0, {16, 8, 6}}, 3.0f, 5.0f, 105,
     {{156, 204, 236}, {96, 164, 200}, 40, -25, 0.45f, 15, 20}},
    {6, "Lighthouse", Lighthouse, {42, 32, 72}, 1, 4, {G::Right, 22, -4, {16, 16, 10}}, 0, 0, 106,
     {{250, 190, 150}, {214, 196, 150}, 20, 70, 0.5f, 60, 18}, 0.35f, true},
    {7, "Container Yard", ContainerStack, {48, 32, 40}, 3, 3, {G::Left, 2, 6, {16, 14, 8}}, 3.0f, 6.0f, 107,
     {{176, 214, 236}, {150, 150, 150}, 50, 35, 0.45f, -25, 25}, 2.0f},
    {8, "Castle", Castle, {80, 80, 60}, 2, 3, {G::Back, 3, 4, {16, 14, 8}}, 0, 0, 108,
     {{186, 222, 246}, {110, 178, 84}, 45, -50, 0.45f, -25, 35}, 1.0f, true},
    {9, "Twin Towers", TwinTowers, {56, 32, 96}, 0, 3, {G::Front, 30, -16, {20, 20, 10}}, 0, 0, 109,
     {{120, 170, 230}, {136, 140, 148}, 60, 15, 0.4f, 20, 15}, 0.4f, true},
    {10, "Dam", Dam, {112, 32, 64}, 3, 2, {G::Front, 4, 20, {16, 12, 8}}, 4.0f, 7.0f, 110,
     {{168, 210, 236}, {86, 152, 196}, 40, -30, 0.45f, 20, 25}},
    {11, "Guardian", GuardianStatue, {64, 48, 112}, 1, 2, {G::Left, 30, -6, {18, 18, 10}}, 0, 0, 111,
     {{236, 178, 160}, {120, 176, 96}, 25, 50, 0.5f, -20, 15}, 1.0f, true},
    {12, "Cathedral", Cathedral, {128, 128, 128}, 2, 2, {G::Back, 36, 62, {20, 16, 10}}, 0, 0, 112,
     {{200, 190, 236}, {112, 170, 90}, 30, -60, 0.45f, 25, 28}, 0.4f, true},
}};

} // namespace

std::span<const LevelDescription> Levels() {
    return kLevels;
}

const LevelDescription* FindLevel(int number) {
    // Iterates by reference because the address is returned: it points into the static array and
    // stays valid for the whole run, where a copy would dangle.
    for (const auto& level : kLevels)
        if (level.number == number) return &level;
    return nullptr;
}

std::string LevelStem(const LevelDescription& level) {
    char stem[16];
    // Pads to two digits, so 1 gives "Level01" and 12 gives "Level12"; anything longer than 15
    // characters would be cut.
    std::snprintf(stem, sizeof(stem), "Level%02d", level.number);
    return stem;
}

const char* GoalSideName(GoalSide side) {
    switch (side) {
    case GoalSide::Left:
        return "left";
    case GoalSide::Right:
        return "right";
    case GoalSide::Front:
        return "front";
    case GoalSide::Back:
        return "back";
    }
    return "?";
}

const char* DestructionTypeName(int type) {
    static constexpr const char* names[] = {"PassiveVoxelRemoval", "ActiveVoxelRemoval", "FragmentationRemoval",
                                            "PreCalculatedFragments"};
    // The range test runs before the indexing. The order of the names must match the
    // destructionType numbers, where 3 means prepared fragments.
    return type >= 0 && type < 4 ? names[type] : "?";
}

// The zone's size is relative to its side: x runs along the side, y away from it, z up. Each case
// maps those onto model axes.
GoalBox GoalZoneBox(const LevelDescription& level) {
    const GoalZone& g = level.goal;
    const glm::ivec3 s = level.size;
    GoalBox box{};
    box.lo.z = 0;
    box.hi.z = g.size.z;
    switch (g.side) {
    case GoalSide::Left:
    case GoalSide::Right: {
        // Centres the zone on the side, then shifts it. Level 2 has depth 16, shift 0 and zone
        // length 14, so y runs from 8 + 0 - 7 = 1 to 15.
        const int y0 = s.y / 2 + g.shift - g.size.x / 2;
        box.lo.y = y0;
        box.hi.y = y0 + g.size.x;
        box.lo.x = g.side == GoalSide::Left ? -g.distance - g.size.y : s.x + g.distance;
        box.hi.x = box.lo.x + g.size.y;
        break;
    }
    case GoalSide::Front:
    case GoalSide::Back: {
        const int x0 = s.x / 2 + g.shift - g.size.x / 2;
        box.lo.x = x0;
        box.hi.x = x0 + g.size.x;
        // In front, the near edge is the high one, so the zone's depth is subtracted too. Level 1
        // (distance 3, depth 10) gets y from -13 to -3; behind, the zone starts at s.y plus the
        // distance.
        box.lo.y = g.side == GoalSide::Front ? -g.distance - g.size.y : s.y + g.distance;
        box.hi.y = box.lo.y + g.size.y;
        break;
    }
    }
    return box;
}

LevelModel BuildLevelModel(const LevelDescription& level) {
    LevelModel model{VoxelCanvas(level.size), LevelPalette(level.seed), {}};
    // The builder must not be null, so a description from MakeModelLevel, which clears it, cannot
    // be passed here. Parts are read only after this call has drawn them.
    level.build(model.canvas, model.palette);
    model.parts = model.canvas.Parts();
    // A lone unnamed part takes the level's name; parts named through BeginPart, such as those of
    // Castle, keep theirs.
    if (model.parts.size() == 1 && model.parts[0].name.empty()) model.parts[0].name = level.name;
    return model;
}

} // namespace levelgen
