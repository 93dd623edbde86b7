// vox-upgrade as a designer runs it: several files at once, one line each; an old file comes out
// placing its models with their voxels and colours; a modern file and a file it cannot read are
// left exactly as they were.
#include "tests/vox_format/VoxFixtures.h"

#include "tests/support/TestSupport.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vox_test;
using Pelmaro::VoxWriter;
using testing_support::CommandRun;

// Single quotes keep the shell from splitting a path at spaces. A path that holds a single quote
// itself would end the quoting early.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Leaves the two streams apart, as the tests expect results in `out` and failures in `err`.
CommandRun VoxUpgrade(const std::string& arguments) {
    return testing_support::RunCommand(std::string(VOX_UPGRADE_PATH) + " " + arguments);
}

// The stream is a temporary and closes with the statement, so the bytes are on disk when the tool
// starts.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take the bytes as they are; formatted reading would skip those that look
// like white space. A file that can't be opened gives an empty result.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A newline at the end of the text adds no empty last line, and empty text gives no lines, so the
// size is the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A sorted set, because a directory is listed in no fixed order. Comparing it whole also finds
// files that should not be there.
std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct OldModel {
    glm::ivec3 size;
    std::vector<VoxWriter::Cell> cells;
};

// The tests rely on these numbers: 2 + 3 + 1 cells are the "6 voxels" of the report, and the
// widths 4, 6 and 2 decide where --spread puts the models. Colour 200 lies beyond the three
// colours OldFile sets.
const std::vector<OldModel> kThreeModels = {
    {{4, 2, 2}, {{0, 0, 0, 1}, {3, 1, 1, 2}}},
    {{6, 3, 1}, {{5, 2, 0, 3}, {0, 0, 0, 1}, {2, 1, 0, 200}}},
    {{2, 2, 5}, {{1, 1, 4, 2}}},
};

// As an older editor saved it: models and a palette, no scene graph.
Bytes OldFile() {
    // Tests compare files on disk with a fresh call of this function, so it has to give the same
    // bytes each time.
    VoxWriter writer;
    // AddModel without PlaceModel is what leaves the scene graph out.
    for (const OldModel& model : kThreeModels) writer.AddModel(model.size, model.cells);
    // SetColor counts from 0 and cells from 1, so these three calls colour the cells with indices
    // 1, 2 and 3.
    writer.SetColor(0, {200, 10, 20, 255});
    writer.SetColor(1, {30, 220, 40, 255});
    writer.SetColor(2, {50, 60, 230, 128});
    return writer.ToBytes();
}

// Placed away from the origin, so that a test can tell a graph that was kept from one that was
// rebuilt with the model at the origin.
Bytes ModernFile() {
    VoxWriter writer;
    writer.PlaceModel(writer.AddModel({2, 2, 2}, {{0, 0, 0, 1}, {1, 1, 1, 2}}), {8, 0, 0}, "tower");
    return writer.ToBytes();
}

TEST(VoxUpgradeTool, SeveralFilesAtOnceOneLineEach) {
    testing_support::TempFolder folder;
    // One file for each outcome: a missing scene graph, a missing graph and palette, and nothing
    // to do.
    const fs::path old = folder.Path() / "old.vox", bare = folder.Path() / "bare.vox",
                   modern = folder.Path() / "modern.vox";
    WriteBytes(old, OldFile());
    // Has no RGBA chunk, so the tool must supply a palette. The four colour indices pick the
    // entries checked further down, and the NOTE is the "1 other chunk" of the report.
    WriteBytes(bare, File({Size(4, 1, 1), Xyzi({{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 16}, {3, 0, 0, 255}}),
                           Chunk("NOTE", Pelmaro::ByteWriter().Int32(1).String("brick").Take())}));
    WriteBytes(modern, ModernFile());

    CommandRun run = VoxUpgrade(Quoted(old) + " " + Quoted(bare) + " " + Quoted(modern));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // Lines come in the order of the arguments, which is why they can be checked by index.
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_TRUE(Has(lines[0], "old.vox -> " + (folder.Path() / "old.upgraded.vox").string() +
                                  ": 3 models, 6 voxels; added a scene graph (every model at the origin)"))
        << lines[0];
    EXPECT_TRUE(Has(lines[1], "bare.upgraded.vox: 1 model, 4 voxels; added a scene graph (every model at "
                              "the origin) and the format's default palette; 1 other chunk copied as it is"))
        << lines[1];
    // A file that needs no work is still a success: it gets its line and the exit code stays 0.
    EXPECT_TRUE(Has(lines[2], "modern.vox: already has a scene graph and a palette")) << lines[2];

    // The old file's models come back with their voxels and colours, each at the origin.
    const auto source = Pelmaro::Pelmaro::Read(OldFile());
    const auto& palette = source->Palette().Colors();
    const auto upgraded = Pelmaro::Pelmaro::Read((folder.Path() / "old.upgraded.vox").string(), false);
    EXPECT_EQ(upgraded->Palette().Colors(), palette);
    // An ASSERT, because the loop below indexes the upgraded models with the ids of kThreeModels.
    ASSERT_EQ(upgraded->Models().size(), 3u);
    for (std::size_t id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const auto& model = *upgraded->Models()[id];
        EXPECT_EQ(model.Position(), glm::vec3(0));
        EXPECT_EQ(model.Size(), glm::vec3(kThreeModels[id].size));
        ASSERT_EQ(model.Voxels().size(), kThreeModels[id].cells.size());
        for (std::size_t i = 0; i < model.Voxels().size(); ++i) {
            const VoxWriter::Cell& cell = kThreeModels[id].cells[i];
            // Voxels are compared by position in the list, so the upgrade must also keep their
            // order.
            EXPECT_EQ(model.Voxels()[i].Position, glm::vec3(cell.x, cell.y, cell.z));
            // Colour index 1 is palette entry 0, so a cell with index 200 is compared with entry
            // 199. An index of 0 would reach outside the palette.
            EXPECT_EQ(model.Voxels()[i].Color, palette[cell.colorIndex - 1]);
        }
    }

    // The file without a palette gets the format's default one: index 1 = 0xffffffff,
    // 2 = 0xffccffff, 16 = 0xff6699ff, 255 = 0xff111111 (r in the lowest byte).
    const auto withPalette = Pelmaro::Pelmaro::Read((folder.Path() / "bare.upgraded.vox").string(), false);
    ASSERT_EQ(withPalette->Models().size(), 1u);
    const auto& voxels = withPalette->Models()[0]->Voxels();
    ASSERT_EQ(voxels.size(), 4u);
    EXPECT_EQ(voxels[0].Color, glm::vec4(255, 255, 255, 255));
    // Worked from 0xffccffff, lowest byte first: ff is red 255, ff is green 255, cc is blue 204,
    // ff is alpha 255. The other three are read the same way.
    EXPECT_EQ(voxels[1].Color, glm::vec4(255, 255, 204, 255));
    EXPECT_EQ(voxels[2].Color, glm::vec4(255, 153, 102, 255));
    EXPECT_EQ(voxels[3].Color, glm::vec4(17, 17, 17, 255));

    // The inputs are as they were; the modern file got no upgraded twin.
    EXPECT_EQ(ReadBytes(old), OldFile());
    EXPECT_EQ(ReadBytes(modern), ModernFile());
    // The exact set of names, so a temporary file left behind or an extra output fails here.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"old.vox", "old.upgraded.vox", "bare.vox",
                                                                   "bare.upgraded.vox", "modern.vox"}));
}

TEST(VoxUpgradeTool, OutputsSpreadAndForce) {
    testing_support::TempFolder folder;
    const fs::path old = folder.Path() / "walk.vox", modern = folder.Path() / "tower.vox";
    WriteBytes(old, OldFile());
    WriteBytes(modern, ModernFile());

    // -o names the file; --spread lays the frames side by side, two empty cells between.
    CommandRun spread = VoxUpgrade(Quoted(old) + " --spread -o " + Quoted(folder.Path() / "frames.vox"));
    ASSERT_EQ(spread.exitCode, 0) << spread.err;
    EXPECT_TRUE(Has(spread.out, "added a scene graph (models side by side along x)")) << spread.out;
    const auto frames = Pelmaro::Pelmaro::Read((folder.Path() / "frames.vox").string(), false);
    ASSERT_EQ(frames->Models().size(), 3u);
    // A model covers [x - width / 2, x - width / 2 + width) from its position x.
    std::vector<float> begins, ends;
    // Turns each position back into the range of cells the model covers, so that the gaps can be
    // measured whatever the widths are.
    for (const auto& model : frames->Models()) {
        begins.push_back(model->Position().x - std::floor(model->Size().x / 2));
        ends.push_back(begins.back() + model->Size().x);
    }
    // With widths 4, 6 and 2 the ranges are [-2, 2), [4, 10) and [12, 14), from the positions 0, 7
    // and 13. The first model stays at the origin and the others follow to its right.
    EXPECT_EQ(begins.front(), -2.0f);
    EXPECT_EQ(begins[1] - ends[0], 2.0f);
    EXPECT_EQ(begins[2] - ends[1], 2.0f);

    // --force rebuilds a modern file's graph; --in-place replaces it.
    CommandRun forced = VoxUpgrade(Quoted(modern) + " --force --in-place");
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_TRUE(Has(forced.out, "replaced its scene graph (every model at the origin)")) << forced.out;
    const auto rebuilt = Pelmaro::Pelmaro::Read(modern.string(), false);
    ASSERT_EQ(rebuilt->Models().size(), 1u);
    EXPECT_EQ(rebuilt->Models()[0]->Position(), glm::vec3(0));

    // With several files, -o must be a folder; nothing is written when it is not.
    const auto before = FolderEntries(folder.Path());
    CommandRun notAFolder =
        VoxUpgrade(Quoted(old) + " " + Quoted(modern) + " -o " + Quoted(folder.Path() / "out.vox"));
    EXPECT_EQ(notAFolder.exitCode, 1);
    EXPECT_TRUE(Has(notAFolder.err, "is not a folder")) << notAFolder.err;
    EXPECT_EQ(FolderEntries(folder.Path()), before);

    CommandRun help = VoxUpgrade("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--output", "--in-place", "--spread", "--force"})
        EXPECT_TRUE(Has(help.out, option)) << option;
}

TEST(VoxUpgradeTool, FilesItCannotReadAreReportedAndLeftAsTheyAre) {
    testing_support::TempFolder folder;
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
    } bad[] = {
        // Its one chunk is unknown and dropped; what is left holds no model.
        {"unknown.vox", File({Chunk("main")}), "because it holds no model"},
        {"short.vox", Bytes{'V', 'O', 'X', ' ', 150}, "range: "},
        {"empty.vox", File({Rgba()}), "because it holds no model"},
        {"unpaired.vox", File({Size(1, 1, 1), Size(1, 1, 1), Xyzi({})}), "invalid-data: "},
        {"escape.vox", File({Chunk("\x1b[2J")}), "because it holds no model"}, // its chunk is dropped
    };
    std::string arguments = "--in-place";
    for (const auto& file : bad) {
        WriteBytes(folder.Path() / file.name, file.bytes);
        arguments += " " + Quoted(folder.Path() / file.name);
    }
    WriteBytes(folder.Path() / "good.vox", OldFile());
    arguments += " " + Quoted(folder.Path() / "good.vox") + " " + Quoted(folder.Path() / "missing.vox");

    CommandRun run = VoxUpgrade(arguments);
    EXPECT_EQ(run.exitCode, 1);
    const auto errors = Lines(run.err);
    ASSERT_EQ(errors.size(), std::size(bad) + 1) << run.err;
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(bad[i].name);
        EXPECT_TRUE(Has(errors[i], bad[i].name)) << errors[i];
        EXPECT_TRUE(Has(errors[i], bad[i].error)) << errors[i];
        EXPECT_TRUE(Has(errors[i], "The file is left as it is.")) << errors[i];
        EXPECT_EQ(ReadBytes(folder.Path() / bad[i].name), bad[i].bytes);
    }
    EXPECT_TRUE(Has(errors.back(), "missing.vox: file-not-found")) << errors.back();
    EXPECT_FALSE(Has(run.err, "\x1b")) << "control characters from a file reach no terminal";
    EXPECT_TRUE(Has(run.out, "escape.vox: dropped chunk '?[2J'")) << run.out;
    EXPECT_FALSE(Has(run.out, "\x1b")) << run.out;

    // The readable file among them is still upgraded, and no temporary is left behind.
    EXPECT_TRUE(Has(run.out, "good.vox -> ")) << run.out;
    EXPECT_EQ(Pelmaro::Pelmaro::Read((folder.Path() / "good.vox").string(), false)->Models().size(), 3u);
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::set<std::string>{"unknown.vox", "short.vox", "empty.vox", "unpaired.vox", "escape.vox",
                                     "good.vox"}));
}

// Only a regular file is replaced: a FIFO, a link to one or a device stays what it was, and a
// read-only file is replaced in place only when asked to with --force.
TEST(VoxUpgradeTool, RefusesOutputsThatAreNotFilesAndReadOnlyFilesInPlace) {
    testing_support::TempFolder folder;
    const fs::path old = folder.Path() / "old.vox";
    WriteBytes(old, OldFile());
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", folder.Path() / "link");
    for (const char* output : {"pipe", "link"}) {
        SCOPED_TRACE(output);
        CommandRun run = VoxUpgrade(Quoted(old) + " -o " + Quoted(folder.Path() / output));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(Has(run.err, "is not a regular file")) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
    CommandRun null = VoxUpgrade(Quoted(old) + " -o /dev/null");
    EXPECT_EQ(null.exitCode, 1);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder.Path() / "pipe")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path() / "link")));
    EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"old.vox", "pipe", "link"}));

    fs::permissions(old, fs::perms::owner_read | fs::perms::group_read);
    CommandRun refused = VoxUpgrade("--in-place " + Quoted(old));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(Has(refused.err, "read-only")) << refused.err;
    EXPECT_EQ(ReadBytes(old), OldFile());
    CommandRun forced = VoxUpgrade("--in-place --force " + Quoted(old));
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(ReadBytes(old), OldFile());
    EXPECT_EQ(fs::status(old).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

TEST(VoxUpgradeTool, ChunksTheGameDoesNotKnowAreDroppedOneLineEach) {
    // A newer editor's file: a placed model with a META chunk (holding a child of its own) and an
    // unknown chunk after the model, which the reader refuses as a whole.
    testing_support::TempFolder folder;
    const Bytes modern = ModernFile();
    const Bytes children(modern.begin() + 20, modern.end()); // past "VOX ", version and MAIN's header
    const Bytes withMeta = File({Chunk("META", {1, 2, 3}, Chunk("sUBs")), children, Chunk("Wxyz", {9})});
    const fs::path input = folder.Path() / "new.vox";
    WriteBytes(input, withMeta);
    EXPECT_THROW(Pelmaro::Pelmaro::Read(withMeta), Pelmaro::Exceptions::VoxException)
        << "the reader refuses it";

    CommandRun run = VoxUpgrade(Quoted(input));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_TRUE(Has(lines[0], "new.vox: dropped chunk 'META'")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "new.vox: dropped chunk 'Wxyz'")) << lines[1];
    EXPECT_TRUE(Has(lines[2], "new.upgraded.vox: 2 unknown chunks dropped, the rest copied as it is"))
        << lines[2];
    EXPECT_EQ(ReadBytes(folder.Path() / "new.upgraded.vox"), modern) << "the rest is byte for byte the same";
    EXPECT_EQ(ReadBytes(input), withMeta);
}

// The editor's own files have a scene graph: each is reported as such and not rewritten.
TEST(VoxUpgradeTool, EditorSampleFilesAreReportedAndNotRewritten) {
    const fs::path shared = testing_support::SharedVoxFolder();
    // The sample folder is optional, so its absence skips the test instead of failing it.
    if (shared.empty()) GTEST_SKIP() << "../shared/vox/ is absent; the editor's sample files are not checked";
    testing_support::TempFolder folder;
    std::string arguments = "--in-place";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(shared)) {
        if (entry.path().extension() != ".vox") continue;
        // The tool works on copies. With --in-place, a wrong rewrite would otherwise change the
        // shared samples and leave nothing to compare with.
        fs::copy_file(entry.path(), folder.Path() / entry.path().filename());
        names.insert(entry.path().filename().string());
        arguments += " " + Quoted(folder.Path() / entry.path().filename());
    }
    // The folder exists but may hold no .vox file. Then the tool would run without an input and
    // the loops below would check nothing.
    ASSERT_FALSE(names.empty());

    CommandRun run = VoxUpgrade(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), names.size()) << run.out;
    for (const std::string& line : lines)
        EXPECT_TRUE(Has(line, ": already has a scene graph and a palette (")) << line;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(folder.Path() / name), ReadBytes(shared / name));
    }
    // No file was added or removed: a modern file gets no upgraded twin.
    EXPECT_EQ(FolderEntries(folder.Path()), names);
}

} // namespace
