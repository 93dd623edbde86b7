// vox-info as a user runs it: one JSON line (or an error object and exit code 1), and a text report
// that says why a file places no model.
#include "tests/support/TestSupport.h"
#include "vox_format/ByteWriter.h"
#include "vox_format/VoxWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using testing_support::CommandRun;

// The two streams stay apart here, so `out` can be parsed as JSON and `err` searched for messages.
CommandRun VoxInfo(const std::string& arguments) {
    return testing_support::RunCommand(std::string(VOX_INFO_PATH) + " " + arguments);
}

// Binary mode writes the bytes unchanged, and the temporary stream closes at the end of the
// statement, so the tool sees a complete file.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a scene with one model placed twice and checks the JSON against sums worked out by hand
// from its two voxels.
TEST(VoxInfoTool, JsonSummarisesChunksAndModels) {
    testing_support::TempFolder folder;
    Pelmaro::VoxWriter writer;
    // Palette slot 0 is what a cell's colour index 1 refers to, so both voxels below have this
    // colour.
    writer.SetColor(0, {10, 20, 30, 255});
    int model = writer.AddModel({2, 2, 2}, {{0, 0, 0, 1}, {1, 1, 0, 1}});
    // The name has a character outside ASCII, which must come through the JSON output and parsing
    // unchanged.
    writer.PlaceModel(model, {4, 0, 0}, "caf\u00e9");
    // The same model placed again without a name: it is reported as a copy, and its name is null
    // rather than an empty string.
    writer.PlaceModel(model, {0, 0, 0});
    writer.Save(folder.Path() / "scene.vox");

    CommandRun run = VoxInfo((folder.Path() / "scene.vox").string() + " --json");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["version"], 150);
    ASSERT_EQ(json["chunks"].size(), 9u); // SIZE XYZI nTRN nGRP (nTRN nSHP) x2 RGBA
    // The content of SIZE is three 32-bit integers, hence 12 bytes.
    EXPECT_EQ(json["chunks"][0], nlohmann::json({{"id", "SIZE"}, {"content", 12}, {"children", 0}}));
    EXPECT_EQ(json["chunks"][8]["id"], "RGBA");
    ASSERT_EQ(json["models"].size(), 2u);
    const auto& first = json["models"][0];
    EXPECT_EQ(first["id"], 0);
    EXPECT_EQ(first["name"], "caf\u00e9");
    EXPECT_EQ(first["isCopy"], false);
    EXPECT_EQ(first["position"], nlohmann::json({4, 0, 0}));
    EXPECT_EQ(first["size"], nlohmann::json({2, 2, 2}));
    EXPECT_EQ(first["voxelCount"], 2);
    // The sum of the local cells (0, 0, 0) and (1, 1, 0).
    EXPECT_EQ(first["positionSum"], nlohmann::json({1, 1, 0}));
    // (4 + 0 - 1) + (4 + 1 - 1), (-1) + (0), (-1) + (-1)
    EXPECT_EQ(first["globalPositionSum"], nlohmann::json({7, -1, -2}));
    // Two voxels of colour (10, 20, 30, 255), added per channel: 2 * 10, 2 * 20, 2 * 30 and 2 *
    // 255.
    EXPECT_EQ(first["colorSum"], nlohmann::json({20, 40, 60, 510}));
    EXPECT_TRUE(json["models"][1]["name"].is_null());
    EXPECT_EQ(json["models"][1]["isCopy"], true);
}

TEST(VoxInfoTool, FailedReadsPrintTheErrorAndExitOne) {
    testing_support::TempFolder folder;
    // Chunk ids are case-sensitive, so "main" is an unknown chunk although the format's root is
    // called MAIN.
    WriteBytes(folder.Path() / "bad.vox",
               Pelmaro::ByteWriter::File(150, Pelmaro::ByteWriter::Chunk("main", {})));
    CommandRun bad = VoxInfo((folder.Path() / "bad.vox").string() + " --json");
    EXPECT_EQ(bad.exitCode, 1);
    // The whole object is compared, so an added field or a changed message fails the test as well.
    EXPECT_EQ(
        nlohmann::json::parse(bad.out),
        nlohmann::json({{"error",
                         {{"kind", "argument-out-of-range"},
                          {"message", "Could not resolve 'main' to an internal chunk type. Has the format "
                                      "specification changed?"}}}}));

    // As text, a refused chunk is named with the tool that brings the file in.
    CommandRun text = VoxInfo((folder.Path() / "bad.vox").string());
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(
        text.err.find(
            "vox-info: chunk 'main' is not one the game reads\nvox-info: vox-upgrade drops such chunks"),
        std::string::npos)
        << text.err;

    CommandRun missing = VoxInfo((folder.Path() / "none.vox").string() + " --json");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(missing.out)["error"]["kind"], "file-not-found");

    // With --packed the path is looked up relative to the --assets folder. A missing file must
    // give the same kind of error as one given by its full path.
    CommandRun packed = VoxInfo("models/none.vox --packed --json --assets " + folder.Path().string());
    EXPECT_EQ(packed.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(packed.out)["error"]["kind"], "file-not-found");
}

// One sound model and one broken one in the same file: the failure is reported on the broken
// model, the other still gets its mesh, and the run as a whole exits with 1.
TEST(VoxInfoTool, AModelThatCannotBeMeshedFailsTheRun) {
    testing_support::TempFolder folder;
    Pelmaro::VoxWriter writer;
    writer.PlaceModel(writer.AddModel({2, 2, 2}, {{0, 0, 0, 1}}), {0, 0, 0});
    // The size allows x from 0 to 1, so the cell at x = 5 cannot be stored in the model's grid.
    writer.PlaceModel(writer.AddModel({2, 2, 2}, {{0, 0, 0, 1}, {5, 0, 0, 1}}), {4, 0, 0}); // a cell outside
    writer.Save(folder.Path() / "scene.vox");
    const std::string file = (folder.Path() / "scene.vox").string();

    CommandRun json = VoxInfo(file + " --mesh --json");
    EXPECT_EQ(json.exitCode, 1);
    auto report = nlohmann::json::parse(json.out);
    EXPECT_FALSE(report["models"][0]["mesh"].contains("error"));
    EXPECT_TRUE(report["models"][1]["mesh"].contains("error")) << json.out;
    CommandRun text = VoxInfo(file + " --mesh");
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.err.find("could not be meshed"), std::string::npos) << text.err;
    // The stray cell matters when meshing; reading alone accepts the file.
    EXPECT_EQ(VoxInfo(file).exitCode, 0) << "without --mesh the file reads fine";
}

TEST(VoxInfoTool, ControlCharactersFromTheFileAreEscaped) {
    testing_support::TempFolder folder;
    // A chunk id is four bytes, and this one is exactly that: the escape character, '[', '2' and
    // 'J'. Printed raw, it would tell a terminal to clear the screen.
    WriteBytes(folder.Path() / "bad.vox",
               Pelmaro::ByteWriter::File(150, Pelmaro::ByteWriter::Chunk("\x1b[2J", {})));
    CommandRun run = VoxInfo((folder.Path() / "bad.vox").string());
    EXPECT_EQ(run.exitCode, 1);
    // Just the control character is replaced by '?'; the printable rest stays, so the id can still
    // be recognised.
    EXPECT_NE(run.err.find("Could not resolve '?[2J'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("chunk '?[2J' is not one the game reads"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;

    Pelmaro::VoxWriter writer;
    // Model names take another path to the output than chunk ids do: this file reads without error
    // and its name appears in the normal report. Both the escape and the closing bell character
    // must become '?'.
    writer.PlaceModel(writer.AddModel({1, 1, 1}, {{0, 0, 0, 1}}), {0, 0, 0}, "tower\x1b]0;owned\x07");
    writer.Save(folder.Path() / "named.vox");
    CommandRun named = VoxInfo((folder.Path() / "named.vox").string());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_NE(named.out.find("tower?]0;owned?"), std::string::npos) << named.out;
    EXPECT_EQ(named.out.find('\x1b'), std::string::npos);
}

TEST(VoxInfoTool, TextSaysWhyAnOldFilePlacesNoModel) {
    testing_support::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "models");
    // The file is put together by hand because it must have models and a palette but no scene
    // graph chunks.
    Pelmaro::ByteWriter size, xyzi, rgba;
    // Three integers of 4 bytes each give the content length of 12 that the report is expected to
    // show, followed by the size 1, 1, 1.
    size.Int32(1).Int32(1).Int32(1);
    // The voxel count comes first, then x, y, z and the colour index of the single voxel.
    xyzi.Int32(1).Byte(0).Byte(0).Byte(0).Byte(1);
    // 256 palette entries of 4 bytes each, all opaque white.
    for (int i = 0; i < 1024; ++i) rgba.Byte(255);
    // The chunks are joined in this order, and RGBA has to stay last: the second half of the test
    // removes the palette by cutting 1036 bytes off the end.
    std::vector<std::uint8_t> children;
    for (auto chunk :
         {Pelmaro::ByteWriter::Chunk("SIZE", size.Data()), Pelmaro::ByteWriter::Chunk("XYZI", xyzi.Data()),
          Pelmaro::ByteWriter::Chunk("RGBA", rgba.Data())})
        children.insert(children.end(), chunk.begin(), chunk.end());
    WriteBytes(folder.Path() / "models" / "old.vox", Pelmaro::ByteWriter::File(150, children));

    CommandRun run = VoxInfo("models/old.vox --packed --assets " + folder.Path().string());
    // Placing no model is not an error: the file reads correctly, so the tool explains the
    // situation and exits with 0.
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Id: Size, Content Length: 12, Children Length: 0, 1, 1, 1"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("The file places no model, because it has no scene graph"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("vox-upgrade can convert it"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Palette: 256 entries"), std::string::npos) << run.out;

    CommandRun json = VoxInfo("models/old.vox --packed --json --assets " + folder.Path().string());
    // The list is present but empty, so a script reading the JSON can still loop over it.
    EXPECT_TRUE(nlohmann::json::parse(json.out)["models"].empty());

    // Without its palette (the last 12 + 1024 bytes: RGBA's header and colours) the file is refused,
    // and the error names the tool that adds one.
    WriteBytes(
        folder.Path() / "models" / "old.vox",
        Pelmaro::ByteWriter::File(150, std::vector<std::uint8_t>(children.begin(), children.end() - 1036)));
    CommandRun refused = VoxInfo((folder.Path() / "models" / "old.vox").string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Can not read the palette, because the file has no RGBA chunk!"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("vox-upgrade can convert it"), std::string::npos) << refused.err;
}

} // namespace
