// vox-fragments as a designer runs it: one file per model holding exactly the carving the game would
// make with that seed, a summary, and --check that fails on overlapping, missing or outside cells.
#include "engine/assets/Assets.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/FragmentFile.h"
#include "voxel/fragments/FragmentPartition.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

/// Runs the tool with `arguments`; `out` holds what it printed on both streams.
testing_support::CommandRun VoxFragments(const std::string& arguments) {
    // The arguments are pasted in as plain shell text, so spaces separate them. The redirection
    // sits inside the braces, which merges stderr into stdout within the group, and the tests can
    // look for errors and reports alike in `out`.
    return testing_support::RunCommand("{ " + std::string(VOX_FRAGMENTS_PATH) + " " + arguments + " 2>&1; }");
}

// Binary mode keeps line endings as written, which matters because a test asserts that the file
// holds no line break. A file that cannot be opened gives an empty string instead of an error, so
// callers have to check for that themselves.
std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// Two models: a hollow-ish block and a small full one.
void WriteModels(const std::filesystem::path& path) {
    Pelmaro::VoxWriter writer;
    std::vector<Pelmaro::VoxWriter::Cell> block, small;
    // The pattern drops a cell when the sum is a multiple of 5: (0, 0, 0) gives 0 and is left out,
    // (1, 0, 0) gives 7 % 5 = 2 and stays. The gaps make the carving deal with inactive cells as
    // well. Colour indices run from 1 to 3.
    for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 9; ++x)
                if ((x * 7 + y * 3 + z) % 5 != 0)
                    block.push_back(
                        {std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), std::uint8_t(1 + x % 3)});
    // All 27 cells are filled, so cell 0 is active and the valid indices are 0 to 26. The --check
    // test and the count-limit test both depend on this.
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                small.push_back({std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), 4});
    // The order of placement fixes the model numbers: the block is model 0 and gets pair_0.txt,
    // the small cube is model 1 and gets pair_1.txt.
    writer.PlaceModel(writer.AddModel({9, 10, 12}, block), {0, 0, 0});
    writer.PlaceModel(writer.AddModel({3, 3, 3}, small), {20, 0, 0});
    writer.Save(path);
}

// Runs the tool with known radii and a known seed, then makes the same carving in this process and
// compares the two fragment by fragment. A second run with --check must accept what the first one
// wrote.
TEST(VoxFragmentsTool, WritesTheGamesCarvingForEveryModel) {
    testing_support::TempFolder folder;
    WriteModels(folder.Path() / "pair.vox");
    testing_support::CommandRun run = VoxFragments((folder.Path() / "pair.vox").string() + " --min 1 --max 3 --seed 11 --out " +
                               (folder.Path() / "out").string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("pair.vox model 0 (9x10x12, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("median"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 files, "), std::string::npos) << run.out;

    auto file = Pelmaro::Pelmaro::Read((folder.Path() / "pair.vox").string(), false);
    for (int model = 0; model < 2; ++model) {
        SCOPED_TRACE(model);
        const std::string text = Read(folder.Path() / "out" / ("pair_" + std::to_string(model) + ".txt"));
        // Stops here when the file is missing or empty, since `text.back()` on an empty string is
        // undefined.
        ASSERT_FALSE(text.empty());
        // Semicolons separate fragments and do not end them, so the last character belongs to a
        // cell index.
        EXPECT_NE(text.back(), ';');
        EXPECT_EQ(text.find_first_not_of("0123456789,;"), std::string::npos) << "no line break, no spaces";
        auto grid =
            Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[static_cast<std::size_t>(model)]);
        // The generator's state is shared, and it is set again for each model. The comparison
        // therefore expects the tool to start each model from seed 11 too; carving model 1 with
        // the numbers left over from model 0 would give other fragments.
        engine::Random::InitState(11);
        auto expected = Trelvik::FragmentPartition::Compute(grid, 1.0f, 3.0f);
        EXPECT_EQ(Trelvik::FragmentFile::Parse(text, grid.Blocks.Length(), "f"), expected.fragments);
    }

    // No radii or seed are passed: the check judges the files against the model's cells and does
    // not need to know how they were carved.
    testing_support::CommandRun check = VoxFragments((folder.Path() / "pair.vox").string() + " --check --out " +
                                 (folder.Path() / "out").string());
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("pair_1.txt: ok: "), std::string::npos) << check.out;
}

// Loads the same model twice with equal radii and seed, once with the prepared file and once
// without, and expects the same fragments in the same order with the same names, positions and
// contents.
TEST(VoxFragmentsTool, TheWrittenFileGivesTheObjectsTheGameWouldCarve) {
    // One folder holds the model with the file the tool wrote beside it, the other the model alone.
    testing_support::TempFolder withFile, without;
    Pelmaro::VoxWriter writer;
    std::vector<Pelmaro::VoxWriter::Cell> cells;
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + 2 * y + 3 * z) % 4 != 0)
                    cells.push_back({std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), 3});
    writer.PlaceModel(writer.AddModel({8, 7, 9}, cells), {0, 0, 0});
    for (auto* folder : {&withFile, &without}) {
        std::filesystem::create_directories(folder->Path() / "models");
        writer.Save(folder->Path() / "models/keep.vox");
    }
    // Without --out the result lands beside the model as keep_0.txt. The radii 1 and 2.5 and the
    // seed 9 must match the values set in `build` below, or the two objects could not be compared.
    ASSERT_EQ(
        VoxFragments((withFile.Path() / "models/keep.vox").string() + " --min 1 --max 2.5 --seed 9").exitCode,
        0);
    ASSERT_TRUE(std::filesystem::exists(withFile.Path() / "models/keep_0.txt"));

    testing_support::EngineHarness h;
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    auto build = [&](const testing_support::TempFolder& folder) -> Trelvik::VoxelObject& {
        // Both objects use the same relative path, so the mounted folder decides which copy is
        // found. The mount has to last until Step has run, and is removed before the next call
        // mounts the other folder.
        engine::Assets::Mount(folder.Path().string());
        auto& vo = h.Create("Keep").AddComponent<Trelvik::VoxelObject>();
        vo.path = "models/keep.vox";
        vo.destructible = true;
        vo.destructionType = Trelvik::VoxelObject::DestructionType::PreCalculatedFragments;
        vo.destructionPFS->fragSphereRadiusMin = 1.0f;
        vo.destructionPFS->fragSphereRadiusMax = 2.5f;
        // Seeded right before the step so that a carving made during it draws the same numbers as
        // the tool did with --seed 9.
        engine::Random::InitState(9);
        h.Step(1);
        engine::Assets::Unmount();
        return vo;
    };
    Trelvik::VoxelObject& read = build(withFile);
    // The log keeps counting across both builds, so the order matters: still 0 after the folder
    // with the file, then 1 after the folder without it. This shows that the first object read its
    // file and the second had to carve.
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "No Fragment File found"), 0);
    Trelvik::VoxelObject& carved = build(without);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "No Fragment File found"), 1);

    // Guards against an empty or trivial result, for which the comparisons below would prove
    // nothing.
    ASSERT_GT(read.FragmentsT().size(), 10u);
    ASSERT_EQ(read.FragmentsT().size(), carved.FragmentsT().size());
    for (std::size_t i = 0; i < read.FragmentsT().size(); ++i) {
        SCOPED_TRACE(i);
        engine::Transform* a = read.FragmentsT()[i].Get();
        engine::Transform* b = carved.FragmentsT()[i].Get();
        // Both pointers are dereferenced below, so a missing transform has to end the test here.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->gameObject().GetName(), b->gameObject().GetName());
        EXPECT_EQ(a->localPosition(), b->localPosition());
        EXPECT_EQ(a->gameObject().GetComponent<Trelvik::VoxelFragment>()->fragment,
                  b->gameObject().GetComponent<Trelvik::VoxelFragment>()->fragment);
    }
}

// The path is relative, so the test needs a working directory that contains assets/models. Models
// without a `_0.txt` beside them are skipped.
TEST(VoxFragmentsTool, ShippedFragmentFilesFitTheirModels) {
    // Written with: vox-fragments assets/models/house.vox --min 2 --max 5 --seed 1
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("assets/models")) {
        if (entry.path().extension() != ".vox") continue;
        const std::string stem = entry.path().stem().string();
        if (!std::filesystem::exists(entry.path().parent_path() / (stem + "_0.txt"))) continue;
        SCOPED_TRACE(entry.path().string());
        testing_support::CommandRun check = VoxFragments(entry.path().string() + " --check");
        EXPECT_EQ(check.exitCode, 0) << check.out;
        ++checked;
    }
    // Without this count the test would pass when no model had a fragment file at all.
    EXPECT_GE(checked, 1) << "the showcase's prepared house ships its fragment file";
}

TEST(VoxFragmentsTool, CheckFailsOnOverlapsGapsAndCellsOutsideTheGrid) {
    testing_support::TempFolder folder;
    WriteModels(folder.Path() / "pair.vox");
    // Uses the tool's default radii and seed; the cases below work on the text and do not depend
    // on a particular carving beyond its first entry.
    ASSERT_EQ(VoxFragments((folder.Path() / "pair.vox").string()).exitCode, 0) << "files beside the model";
    const auto second = folder.Path() / "pair_1.txt";
    const std::string good = Read(second);
    // Each case damages the good text in one way. Appending ";0" puts cell 0 into a second
    // fragment. Cutting through the first comma removes the leading entry, so "0,1,3;2" would
    // become "1,3;2" and leave cell 0 uncovered. Index 27 is one past the last cell of 3 * 3 * 3,
    // and a lone line break is not a number.
    struct Case {
        std::string text, says;
    } cases[] = {
        {good + ";0", "cell 0 (0, 0, 0) is in fragment 0 and fragment "},
        {good.substr(good.find(',') + 1), "active cell 0 (0, 0, 0) is in no fragment"},
        {good + ";27", "cell index 27 lies outside the grid (27 cells)"},
        {good + ";\n", "entry "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the tool reads it.
        std::ofstream(second, std::ios::binary | std::ios::trunc) << c.text;
        testing_support::CommandRun check = VoxFragments((folder.Path() / "pair.vox").string() + " --check");
        EXPECT_EQ(check.exitCode, 1) << check.out;
        EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("pair_0.txt: ok"), std::string::npos) << "the other model's file is fine";
    }
    std::filesystem::remove(second);
    testing_support::CommandRun missing = VoxFragments((folder.Path() / "pair.vox").string() + " --check");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("pair_1.txt: missing"), std::string::npos) << missing.out;
}

TEST(VoxFragmentsTool, RefusesACarvingTheGameWouldRejectAndBadArguments) {
    testing_support::TempFolder folder;
    WriteModels(folder.Path() / "pair.vox");
    // Radius 0 cuts the full 3x3x3 model into 27 single cells: the game's count limit.
    testing_support::CommandRun run = VoxFragments((folder.Path() / "pair.vox").string() + " --min 0 --max 0");
    // Exit code 1 stands for a run that failed on a model, as opposed to 2 for the refused
    // arguments further down.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("model 1 (3x3x3, 27 active cells): the carving made as many fragments"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "pair_1.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "pair_0.txt")) << "the other model is written";

    EXPECT_EQ(VoxFragments("--help").exitCode, 0);
    // NaN compares false with everything, so a plain test for min greater than max would let it
    // through; infinity is ordered but is no usable radius. The last entry sets --min alone, and
    // the message must still mention --max.
    for (const char* radii :
         {" --min 4 --max 2", " --min nan --max nan", " --min 1 --max inf", " --min -nan"}) {
        SCOPED_TRACE(radii);
        testing_support::CommandRun refused = VoxFragments((folder.Path() / "pair.vox").string() + radii);
        EXPECT_EQ(refused.exitCode, 2) << refused.out;
        EXPECT_NE(refused.out.find("--max"), std::string::npos) << refused.out;
    }
    EXPECT_NE(VoxFragments((folder.Path() / "none.vox").string()).exitCode, 0);
    // The file exists but its content is not in the format, unlike none.vox above. The error has
    // to name the file.
    std::ofstream(folder.Path() / "bad.vox") << "not a vox file";
    testing_support::CommandRun bad = VoxFragments((folder.Path() / "bad.vox").string());
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find("bad.vox"), std::string::npos) << bad.out;
}

} // namespace
