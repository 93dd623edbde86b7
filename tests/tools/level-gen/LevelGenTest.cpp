// The level table and the twelve level models as the game will read them: written with our VOX
// writer, read back with our reader. And level-gen as a user runs it.
#include "engine/assets/Assets.h"
#include "tests/support/TestSupport.h"
#include "tools/level-gen/LevelFragments.h"
#include "tools/level-gen/LevelTable.h"
#include "vox_format/Pelmaro.h"
#include "voxel/fragments/FragmentFile.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

using levelgen::Levels;

/// Runs the tool with `arguments`; `out` holds what it printed on both streams.
testing_support::CommandRun LevelGen(const std::string& arguments) {
    // The braces group the command so that 2>&1 folds standard error into standard output; the
    // shell needs the space after the opening brace and the semicolon before the closing one.
    // Tests therefore look for error messages in `out`.
    return testing_support::RunCommand("{ " + std::string(LEVEL_GEN_PATH) + " " + arguments + " 2>&1; }");
}

TEST(LevelTable, TwelveLevelsThatGrowAndUseEveryStyle) {
    const auto levels = Levels();
    ASSERT_EQ(levels.size(), 12u);
    std::set<int> styles;
    // `smallest` starts far above a real volume and `largest` at zero, so the first level replaces
    // both.
    int prepared = 0, largest = 0, smallest = 1 << 30;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto& level = levels[i];
        SCOPED_TRACE(level.name);
        EXPECT_EQ(level.number, static_cast<int>(i) + 1);
        // Compares addresses, not values: it holds only while Levels() gives a view of the same
        // table that FindLevel searches. A list copied on return would have its elements elsewhere
        // and fail here.
        EXPECT_EQ(levelgen::FindLevel(level.number), &level);
        ASSERT_GE(level.destructionType, 0);
        ASSERT_LE(level.destructionType, 3);
        styles.insert(level.destructionType);
        if (levelgen::UsesPreparedFragments(level)) {
            ++prepared;
            EXPECT_GT(level.fragRadiusMin, 0.0f);
            EXPECT_GE(level.fragRadiusMax, level.fragRadiusMin);
        }
        EXPECT_GE(level.bombs, 1);
        // The first level has no predecessor to compare with; equal bomb counts in a row are
        // allowed.
        if (i > 0) {
            EXPECT_LE(level.bombs, levels[i - 1].bombs) << "bomb counts only get tighter";
        }
        const int volume = level.size.x * level.size.y * level.size.z;
        // Takes the shortest side of each level, then the greatest of those, so a 128 x 128 x 40
        // level counts as 40 and only a full cube of 128 satisfies the check below. `smallest` is
        // measured by volume instead.
        largest = std::max(largest, std::min({level.size.x, level.size.y, level.size.z}));
        smallest = std::min(smallest, volume);
    }
    // With every type already held to 0..3, four distinct values mean that each style occurs.
    EXPECT_EQ(styles.size(), 4u);
    EXPECT_GE(prepared, 4);
    EXPECT_GE(largest, 128) << "one level stands a 128-cell cube";
    EXPECT_LE(smallest, 16 * 16 * 16);
    EXPECT_EQ(levelgen::LevelStem(levels[0]), "Level01");
    EXPECT_EQ(levelgen::LevelStem(levels[11]), "Level12");
    EXPECT_EQ(levelgen::FindLevel(13), nullptr);
}

TEST(LevelTable, GoalZonesLieOnTheirSideOutsideTheModel) {
    for (const auto& level : Levels()) {
        SCOPED_TRACE(level.name);
        // The box is in model cells, with z up, the front at y = 0 and `hi` exclusive. For a model
        // 20 cells wide and a distance of 3, a zone on the left ends at x = -3 and one on the
        // right starts at x = 23.
        const levelgen::GoalBox box = levelgen::GoalZoneBox(level);
        EXPECT_EQ(box.lo.z, 0) << "on the ground";
        EXPECT_GT(box.hi.z, 0);
        const glm::ivec3 s = level.size;
        const int gap = level.goal.distance;
        switch (level.goal.side) {
        case levelgen::GoalSide::Left: EXPECT_EQ(box.hi.x, -gap); break;
        case levelgen::GoalSide::Right: EXPECT_EQ(box.lo.x, s.x + gap); break;
        case levelgen::GoalSide::Front: EXPECT_EQ(box.hi.y, -gap); break;
        case levelgen::GoalSide::Back: EXPECT_EQ(box.lo.y, s.y + gap); break;
        }
        const glm::ivec3 extent = box.hi - box.lo;
        // Only the volumes are compared, so a box whose width and depth are swapped against the
        // table still passes.
        EXPECT_EQ(extent.x * extent.y * extent.z, level.goal.size.x * level.goal.size.y * level.goal.size.z);
    }
}

// The parameter is a zero-based index into Levels(), one less than the level's number.
class LevelModelTest : public testing::TestWithParam<int> {};

// Built twice, each model writes the same bytes; read back, it has one model per part, the sizes the
// table gives, cells in every part and only colours of its own palette.
TEST_P(LevelModelTest, IsDeterministicAndReadsBackAsBuilt) {
    // Keeping a reference past this statement requires the table's storage to outlive the call.
    const auto& level = Levels()[static_cast<std::size_t>(GetParam())];
    const levelgen::LevelModel model = levelgen::BuildLevelModel(level);
    const std::vector<std::uint8_t> bytes = model.canvas.ToWriter(model.palette, level.name).ToBytes();
    {
        // Builds the model afresh instead of writing the first one twice, so that a varying step
        // in the build itself shows up as well as one in the writer.
        const levelgen::LevelModel again = levelgen::BuildLevelModel(level);
        EXPECT_TRUE(again.canvas.ToWriter(again.palette, level.name).ToBytes() == bytes) << "same build, same bytes";
    }
    ASSERT_FALSE(model.parts.empty());
    auto file = Pelmaro::Pelmaro::Read(bytes);
    // Must stop the test on a mismatch, since the loop below indexes the file's models by part
    // number.
    ASSERT_EQ(file->Models().size(), model.parts.size());

    std::set<std::uint32_t> ownColours, usedColours;
    // Packs a colour as 0xRRGGBB, so (200, 150, 90) becomes 0xC8965A. Alpha is left out here and
    // checked separately on the cells read back.
    for (const glm::u8vec4& c : model.palette.Colours()) ownColours.insert(c.r << 16 | c.g << 8 | c.b);
    std::size_t voxels = 0;
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const auto& part = model.parts[i];
        const auto& read = *file->Models()[i];
        SCOPED_TRACE(part.name);
        // A level with a single part is written at the full size from the table; with several
        // parts, each model has the size of its own part.
        EXPECT_EQ(glm::ivec3(read.Size()), model.parts.size() == 1 ? level.size : part.size);
        EXPECT_EQ(static_cast<int>(read.Voxels().size()), part.voxels);
        EXPECT_GT(part.voxels, 0);
        for (const auto& voxel : read.Voxels()) {
            const glm::ivec4 c(voxel.Color);
            ASSERT_EQ(c.a, 255);
            usedColours.insert(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
        }
        voxels += read.Voxels().size();
    }
    // The per-part counts must add up to the canvas total, which catches cells that were dropped
    // between parts or written into two of them.
    EXPECT_EQ(static_cast<int>(voxels), model.canvas.Count());
    // std::includes needs both ranges sorted, which std::set provides.
    EXPECT_TRUE(std::includes(ownColours.begin(), ownColours.end(), usedColours.begin(), usedColours.end()))
        << "every cell takes a colour of the level's palette";
    EXPECT_GE(usedColours.size(), 8u) << "shaded materials, not flat blocks";
    // Styles 0 and 1 leave no tagged pieces: the level needs a loose part to push into the zone,
    // unless what a blast cuts off falls as a body of its own.
    if (level.destructionType <= 1 && !level.detachIslands) {
        EXPECT_TRUE(std::any_of(model.parts.begin(), model.parts.end(), [](const auto& p) { return p.loose; }));
    }
}

// A loose piece gets a rigid body and a convex collider: its box must not reach into another piece
// (the physics would fling them apart on the first step), and it must stand on the ground or on
// the top of a piece below it.
TEST_P(LevelModelTest, LoosePiecesStandClearOnSomething) {
    const auto& level = Levels()[static_cast<std::size_t>(GetParam())];
    const auto parts = levelgen::BuildLevelModel(level).parts;
    // Ranges are half-open, so pieces that merely touch do not overlap: 0..2 and 2..6 fail the
    // test 2 < 2.
    auto overlap = [](int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& a = parts[i];
        if (!a.loose) continue;
        SCOPED_TRACE(a.name);
        const glm::ivec3 ahi = a.lo + a.size;
        // Ground contact is enough support; otherwise the loop has to find a piece underneath.
        bool supported = a.lo.z == 0;
        for (std::size_t j = 0; j < parts.size(); ++j) {
            // A piece always overlaps its own box, so it must be left out of the comparison.
            if (j == i) continue;
            const auto& b = parts[j];
            const glm::ivec3 bhi = b.lo + b.size;
            // Shared ground area in x and y. Together with an overlap in z it means a collision;
            // with the other piece's top exactly at this one's base it means support. Both work on
            // bounding boxes, so one shared column is enough for either.
            const bool footprint = overlap(a.lo.x, ahi.x, b.lo.x, bhi.x) && overlap(a.lo.y, ahi.y, b.lo.y, bhi.y);
            EXPECT_FALSE(footprint && overlap(a.lo.z, ahi.z, b.lo.z, bhi.z)) << "reaches into " << b.name;
            supported = supported || (footprint && bhi.z == a.lo.z);
        }
        EXPECT_TRUE(supported) << "floats at height " << a.lo.z;
    }
}

// Range excludes its end, giving indices 0 to 11; a level added to the table also needs a larger
// bound here. The last argument names each case by its stem, such as Level01, and these names must
// be unique.
INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelModelTest, testing::Range(0, 12), [](const auto& info) {
    return levelgen::LevelStem(Levels()[static_cast<std::size_t>(info.param)]);
});

// Reads in binary so that line endings stay as written. A file that cannot be opened yields an
// empty string rather than an error.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fragment files of every prepared level: what the game's reader accepts, every active cell of
// the model in exactly one fragment, and the same text on a second run.
TEST(LevelFragments, CoverEveryCellOnceAndRepeat) {
    testing_support::TempFolder folder;
    for (const auto& level : Levels()) {
        if (!levelgen::UsesPreparedFragments(level)) continue;
        SCOPED_TRACE(level.name);
        const auto modelPath = folder.Path() / (levelgen::LevelStem(level) + ".vox");
        const levelgen::LevelModel model = levelgen::BuildLevelModel(level);
        // Saved before the fragments are made, because WriteFragmentFiles takes the path of the
        // model and the result is read back from that same path.
        model.canvas.ToWriter(model.palette, level.name).Save(modelPath);
        const auto files = levelgen::WriteFragmentFiles(level, modelPath);
        auto vox = Pelmaro::Pelmaro::Read(modelPath.string(), false);
        ASSERT_EQ(files.size(), vox->Models().size());
        for (std::size_t m = 0; m < files.size(); ++m) {
            // The number is the model's index inside the file, from zero and without padding: stem
            // Level01 with model 0 gives Level01_0.txt.
            EXPECT_EQ(files[m].path.filename().string(), levelgen::LevelStem(level) + "_" + std::to_string(m) + ".txt");
            const std::string text = ReadText(files[m].path);
            const Trelvik::VoxelData grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*vox->Models()[m]);
            // The grid is rebuilt from the saved model so that cell indices in the text refer to
            // the same layout and length the parser is given.
            const auto fragments = Trelvik::FragmentFile::Parse(text, grid.Blocks.Length(), files[m].path.string());
            EXPECT_EQ(fragments.size(), files[m].fragments);
            EXPECT_GT(fragments.size(), 20u) << "enough pieces to fly";
            // Counts how many fragments claim each cell. An active cell must end at 1 and an
            // inactive one at 0, so a 2 reveals overlapping fragments and a 0 on an active cell
            // reveals a hole.
            std::vector<int> owners(static_cast<std::size_t>(grid.Blocks.Length()), 0);
            for (const auto& fragment : fragments)
                for (std::int32_t cell : fragment) ++owners[static_cast<std::size_t>(cell)];
            for (std::int64_t i = 0; i < grid.Blocks.Length(); ++i)
                ASSERT_EQ(owners[static_cast<std::size_t>(i)], grid.Blocks[i].active ? 1 : 0) << "cell " << i;
            // Writes over the files of the whole level, which is why `text` had to be read
            // beforehand.
            levelgen::WriteFragmentFiles(level, modelPath);
            EXPECT_TRUE(ReadText(files[m].path) == text) << "same level, same fragments";
        }
    }
}

// The build packs what level-gen wrote: every model and the fragment file of each prepared level,
// where the game looks for them, the same bytes as a fresh build of the model.
TEST(LevelGenTool, TheBuildPacksTheLevelsWhereTheGameReadsThem) {
    // The packed assets come from the build, so without the variable or the file the test is
    // skipped instead of failing.
    const char* zip = std::getenv("DEMOLITION_ASSETS");
    if (!zip || !std::filesystem::exists(zip)) GTEST_SKIP() << "DEMOLITION_ASSETS is not set or not built";
    engine::Assets::Mount(zip);
    for (const auto& level : Levels()) {
        const std::string model = "models/levels/" + levelgen::LevelStem(level) + ".vox";
        ASSERT_TRUE(engine::Assets::Exists(model)) << model;
        // Only the first level is compared byte for byte; the others are checked for presence.
        if (level.number == 1) {
            const levelgen::LevelModel built = levelgen::BuildLevelModel(level);
            EXPECT_TRUE(engine::Assets::ReadBytes(model) == built.canvas.ToWriter(built.palette, level.name).ToBytes());
        }
        // Compares two booleans, so it fails both when a prepared level lacks its fragment file
        // and when another level has one. Index 0 stands for the first model alone.
        EXPECT_EQ(engine::Assets::Exists(Trelvik::FragmentFile::PathFor(model, 0)),
                  levelgen::UsesPreparedFragments(level))
            << model;
    }
    // The mount is shared by the whole process, so it is released for the tests that follow.
    engine::Assets::Unmount();
}

TEST(LevelCanvas, PartsSplitIntoModelsWhereTheyStand) {
    levelgen::VoxelCanvas canvas({8, 8, 8});
    levelgen::LevelPalette palette(1);
    const auto wood = palette.Add({200, 150, 90});
    canvas.BeginPart("Base", false);
    canvas.Box({0, 0, 0}, {8, 8, 2}, palette.Shade(wood, 2));
    canvas.BeginPart("Block", true);
    // The second corner is exclusive: (2, 3, 2) to (5, 5, 6) covers 3 x 2 x 4 = 24 cells. It
    // starts at z = 2, right on top of the base.
    canvas.Box({2, 3, 2}, {5, 5, 6}, palette.Shade(wood, 3));
    canvas.BeginPart("Empty", true); // nothing drawn: no model
    const auto parts = canvas.Parts();
    // Three parts were begun but only two hold cells; the undrawn one takes no index in the list
    // or in the file.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].name, "Block");
    EXPECT_TRUE(parts[1].loose);
    EXPECT_EQ(parts[1].lo, glm::ivec3(2, 3, 2));
    EXPECT_EQ(parts[1].size, glm::ivec3(3, 2, 4));
    auto file = Pelmaro::Pelmaro::Read(canvas.ToWriter(palette, "test").ToBytes());
    ASSERT_EQ(file->Models().size(), 2u);
    // The model is cropped to the part's own box instead of keeping the 8 x 8 x 8 canvas.
    EXPECT_EQ(glm::ivec3(file->Models()[1]->Size()), glm::ivec3(3, 2, 4));
    EXPECT_EQ(file->Models()[1]->Voxels().size(), 24u);
    // A zero side and a side of 256 must both throw from the constructor, before anything can be
    // drawn.
    EXPECT_THROW(levelgen::VoxelCanvas({0, 4, 4}), std::invalid_argument);
    EXPECT_THROW(levelgen::VoxelCanvas({4, 4, 256}), std::invalid_argument);
}

TEST(LevelGenTool, WritesOneLevelWithASummaryAndRefusesBadArguments) {
    testing_support::TempFolder folder;
    const std::string out = (folder.Path() / "levels").string();
    // The `levels` folder does not exist yet, so the tool has to create it.
    testing_support::CommandRun run = LevelGen("--out " + out + " --level 1");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "levels" / "Level01.vox"));
    EXPECT_NE(run.out.find("Crate Stack"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 level"), std::string::npos) << run.out;

    run = LevelGen("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("--out"), std::string::npos);

    // Three separate refusals: a level beyond the table, a missing --out, and an unknown flag.
    for (const std::string& bad : std::vector<std::string>{"--out " + out + " --level 13", "--level 2",
                                                          "--out " + out + " --frobnicate"}) {
        run = LevelGen(bad);
        EXPECT_NE(run.exitCode, 0) << bad;
        EXPECT_FALSE(run.out.empty()) << bad << ": says why";
    }
    // An ordinary file occupies the path given as output folder, so the tool cannot write there
    // and its message has to mention the path.
    folder.Write("file", "x");
    run = LevelGen("--out " + (folder.Path() / "file").string() + " --level 1");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find("file"), std::string::npos) << run.out;
}

} // namespace
