// Old files become files the reader places models from: models, voxels and colours kept, a scene
// graph and (when missing) the format's default palette added, other chunks copied byte for byte.
#include "tests/vox_format/VoxFixtures.h"

#include "tests/support/TestSupport.h"
#include "vox_format/Helper.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxUpgrader.h"
#include "vox_format/VoxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace vox_test;
using Pelmaro::VoxUpgrader;
using Pelmaro::VoxWriter;

// One model as a test wants it written. The same value later serves as the expected result, so
// input and expectation cannot drift apart.
struct OldModel {
    glm::ivec3 size;
    std::vector<VoxWriter::Cell> cells;
};

// The cell counts 2 + 3 + 1 give the voxel total of 6 that the first test expects. The sizes all
// differ, so swapped models would show, and the second model's cells are out of coordinate order,
// so a reordering would show too.
const std::vector<OldModel> kThreeModels = {
    {{4, 2, 2}, {{0, 0, 0, 1}, {3, 1, 1, 2}}},
    {{6, 3, 1}, {{5, 2, 0, 3}, {0, 0, 0, 1}, {2, 1, 0, 255}}},
    {{2, 2, 5}, {{1, 1, 4, 2}}},
};

// Models and palette as an editor of the format's first versions saved them: no scene graph.
Bytes OldFile(const std::vector<OldModel>& models) {
    // AddModel without PlaceModel is what leaves the scene graph out. Placing a model here would
    // turn the result into a file that Upgrade leaves alone.
    VoxWriter writer;
    for (const OldModel& model : models) writer.AddModel(model.size, model.cells);
    // No test compares these colours by value; they are checked against the palette read back from
    // the old file. The third one has an alpha of 128, so an alpha below 255 has to survive as
    // well.
    writer.SetColor(0, {200, 10, 20, 255});
    writer.SetColor(1, {30, 220, 40, 255});
    writer.SetColor(2, {50, 60, 230, 128});
    return writer.ToBytes();
}

// Looks for `part` as one unbroken run, so a chunk's id, lengths and content must all come through
// unchanged. Where the run lies, or how often it occurs, is not checked.
bool Contains(const Bytes& all, const Bytes& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

TEST(VoxUpgrader, OldModelsReadBackWithTheirVoxelsAndColours) {
    const Bytes old = OldFile(kThreeModels);
    // The reader yields no models for a file without a scene graph. This is the state the upgrade
    // has to change, so the test stops if it does not hold.
    ASSERT_TRUE(Pelmaro::Pelmaro::Read(old)->Models().empty());
    // Taken from the old bytes before the upgrade, as the expectation for the whole palette and
    // for the voxel colours below.
    auto palette = Pelmaro::Pelmaro::Read(old)->Palette().Colors();

    VoxUpgrader::Result result = VoxUpgrader::Upgrade(old, {});
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(result.addedSceneGraph);
    EXPECT_FALSE(result.addedPalette);
    EXPECT_EQ(result.modelCount, 3u);
    EXPECT_EQ(result.voxelCount, 6u);
    // The old file holds nothing besides models and a palette, and neither of these counts as a
    // copied chunk.
    EXPECT_EQ(result.copiedChunks, 0u);

    auto file = Pelmaro::Pelmaro::Read(result.bytes);
    EXPECT_EQ(file->Palette().Colors(), palette);
    ASSERT_EQ(file->Models().size(), 3u);
    for (std::size_t id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const auto& model = *file->Models()[id];
        const OldModel& source = kThreeModels[id];
        EXPECT_EQ(model.Id(), static_cast<int>(id));
        EXPECT_FALSE(model.IsCopy());
        EXPECT_EQ(model.Position(), glm::vec3(0));
        EXPECT_EQ(model.Size(), glm::vec3(source.size));
        // Stops on a mismatch, because the loop below indexes the model's voxels by the source's
        // count.
        ASSERT_EQ(model.Voxels().size(), source.cells.size());
        for (std::size_t i = 0; i < source.cells.size(); ++i) {
            const VoxWriter::Cell& cell = source.cells[i];
            EXPECT_EQ(model.Voxels()[i].Position, glm::vec3(cell.x, cell.y, cell.z));
            // Colour indexes count from 1 and the palette from 0, so index 255 reads palette[254].
            // A source cell with index 0 would read outside the palette, so kThreeModels must not
            // hold one.
            EXPECT_EQ(model.Voxels()[i].Color, palette[cell.colorIndex - 1]);
        }
    }
}

TEST(VoxUpgrader, AFileWithoutPaletteGetsTheDefaultOneAndKeepsItsOtherChunks) {
    const Bytes pack = Chunk("PACK", Pelmaro::ByteWriter().Int32(1).Take());
    const Bytes material = Chunk("MATT", Pelmaro::ByteWriter().Int32(2).Int32(1).Take());
    const Bytes note = Chunk("NOTE", Pelmaro::ByteWriter().Int32(1).String("brick").Take());
    const Bytes old =
        File({pack, Size(4, 1, 1), Xyzi({{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 16}, {3, 0, 0, 255}}),
              material, note});
    // Without a palette the reader refuses the file outright, so the reads further down succeed
    // because of the upgrade.
    ExpectError([&] { Pelmaro::Pelmaro::Read(old); }, "invalid-data", Pelmaro::Pelmaro::NoPaletteMessage);

    VoxUpgrader::Result result = VoxUpgrader::Upgrade(old, {});
    EXPECT_TRUE(result.addedPalette);
    EXPECT_TRUE(result.addedSceneGraph);
    // PACK, MATT and NOTE are the three; SIZE and XYZI are counted as a model instead.
    EXPECT_EQ(result.copiedChunks, 3u);
    for (const Bytes* copy : {&pack, &material, &note}) EXPECT_TRUE(Contains(result.bytes, *copy));

    // The format's table holds r in the lowest byte: index 1 = 0xffffffff, 2 = 0xffccffff,
    // 16 = 0xff6699ff, 255 = 0xff111111.
    auto file = Pelmaro::Pelmaro::Read(result.bytes);
    ASSERT_EQ(file->Models().size(), 1u);
    const auto& voxels = file->Models()[0]->Voxels();
    EXPECT_EQ(voxels[0].Color, glm::vec4(255, 255, 255, 255));
    // 0xffccffff read from the lowest byte up is ff, ff, cc, ff: r 255, g 255, b 204, a 255.
    EXPECT_EQ(voxels[1].Color, glm::vec4(255, 255, 204, 255));
    EXPECT_EQ(voxels[2].Color, glm::vec4(255, 153, 102, 255));
    EXPECT_EQ(voxels[3].Color, glm::vec4(17, 17, 17, 255));
}

TEST(VoxUpgrader, SpreadLaysModelsSideBySideTwoCellsApart) {
    // Each model fills just its first and its last column, in that order, so front() and back()
    // below are its two ends along x.
    const std::vector<OldModel> frames = {{{4, 2, 2}, {{0, 0, 0, 1}, {3, 0, 0, 1}}},
                                          {{6, 2, 2}, {{0, 0, 0, 1}, {5, 0, 0, 1}}},
                                          {{2, 2, 2}, {{0, 0, 0, 1}, {1, 0, 0, 1}}}};
    auto file = Pelmaro::Pelmaro::Read(VoxUpgrader::Upgrade(OldFile(frames), {.spread = true}).bytes);
    ASSERT_EQ(file->Models().size(), 3u);
    std::vector<float> positions, first, last;
    for (const auto& model : file->Models()) {
        positions.push_back(model->Position().x);
        EXPECT_EQ(model->Position().y, 0.0f);
        first.push_back(model->Voxels().front().GlobalPosition.x);
        last.push_back(model->Voxels().back().GlobalPosition.x);
    }
    // Positions are model centres. Width 4 at 0 covers columns -2 to 1, width 6 at 7 covers 4 to
    // 9, and width 2 at 13 covers 12 to 13. That leaves columns 2 and 3 empty, then 10 and 11.
    EXPECT_EQ(positions, (std::vector<float>{0, 7, 13}));
    // Each model's last column and the next one's first have exactly two empty columns between.
    EXPECT_EQ(first[1] - last[0], 3.0f);
    EXPECT_EQ(first[2] - last[1], 3.0f);
}

TEST(VoxUpgrader, FilesWithASceneGraph) {
    VoxWriter modern;
    int model = modern.AddModel({2, 2, 2}, {{0, 0, 0, 1}});
    modern.PlaceModel(model, {10, 0, 0}, "tower");
    modern.PlaceModel(model, {-10, 0, 0});
    // `spread` alone does not cause a rebuild when the file already has a graph and a palette.
    VoxUpgrader::Result alone = VoxUpgrader::Upgrade(modern.ToBytes(), {.spread = true});
    EXPECT_FALSE(alone.changed);
    // An unchanged file comes back as empty bytes, not as a copy of the input, so a caller has to
    // test `changed` before using them.
    EXPECT_TRUE(alone.bytes.empty());
    // Counts stored models, not placements: the one model is placed twice above.
    EXPECT_EQ(alone.modelCount, 1u);

    // Forced: the graph is rebuilt, placing the model once at the origin.
    VoxUpgrader::Result forced = VoxUpgrader::Upgrade(modern.ToBytes(), {.force = true});
    EXPECT_TRUE(forced.changed);
    // A rebuilt graph is reported as replaced, not as added; the two flags tell the cases apart.
    EXPECT_TRUE(forced.replacedSceneGraph);
    EXPECT_FALSE(forced.addedSceneGraph);
    auto rebuilt = Pelmaro::Pelmaro::Read(forced.bytes);
    ASSERT_EQ(rebuilt->Models().size(), 1u);
    EXPECT_EQ(rebuilt->Models()[0]->Position(), glm::vec3(0));

    // A graph without a palette keeps its placements; only the palette is added.
    const Bytes noPalette = File({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}),
                                  Trn(0, 1, {{"_name", "door"}}, {{{"_t", "5 0 0"}}}), Shp(1, {0})});
    VoxUpgrader::Result palette = VoxUpgrader::Upgrade(noPalette, {});
    EXPECT_TRUE(palette.addedPalette);
    EXPECT_FALSE(palette.addedSceneGraph);
    EXPECT_FALSE(palette.replacedSceneGraph);
    // With the graph kept, its nTRN and nSHP chunks are carried over like other chunks and count
    // as copied.
    EXPECT_EQ(palette.copiedChunks, 2u);
    auto placed = Pelmaro::Pelmaro::Read(palette.bytes);
    ASSERT_EQ(placed->Models().size(), 1u);
    EXPECT_EQ(placed->Models()[0]->Name(), std::optional<std::string>("door"));
    EXPECT_EQ(placed->Models()[0]->Position(), glm::vec3(5, 0, 0));
}

TEST(VoxUpgrader, FilesItCannotUpgrade) {
    // `kind` must match exactly, while `message` needs to be just a part of the error's text. The
    // file of five bytes leaves it empty, so there the kind alone decides.
    const struct {
        const char* what;
        Bytes file;
        const char* kind;
        std::string message;
    } cases[] = {
        {"SIZE without XYZI", File({Size(1, 1, 1), Size(1, 1, 1), Xyzi({})}), "invalid-data",
         std::string(Pelmaro::Helper::SizeMismatchMessage)},
        {"no models", File({Rgba()}), "invalid-data", "because it holds no model"},
        {"unknown chunk", File({Chunk("main")}), "argument-out-of-range", "Could not resolve 'main'"},
        {"shorter than a header", Bytes{'V', 'O', 'X', ' ', 150}, "range", ""},
        {"colour index 0", File({Size(1, 1, 1), Xyzi({{0, 0, 0, 0}}), Rgba()}), "invalid-data",
         "because the upgraded file would not read"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        ExpectError([&] { VoxUpgrader::Upgrade(bad.file, {}); }, bad.kind, bad.message);
    }
}

// The editor's own files already have a scene graph: left alone. Forced, every model comes back
// with its voxels and every chunk that is not a model or a node is kept.
TEST(VoxUpgrader, EditorFilesAreLeftAloneAndSurviveAForcedRebuild) {
    const auto folder = testing_support::SharedVoxFolder();
    if (folder.empty()) GTEST_SKIP() << "../shared/vox/ is absent; the editor's sample files are not checked";
    for (const char* name : {"chr_knight.vox", "test_groups.vox", "test_multiple_model_scene.vox"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = Pelmaro::Pelmaro::ReadBytes((folder / name).string(), false);
        EXPECT_FALSE(VoxUpgrader::Upgrade(bytes, {}).changed);

        VoxUpgrader::Result forced = VoxUpgrader::Upgrade(bytes, {.force = true});
        auto original = Pelmaro::Pelmaro::Read(bytes);
        auto rebuilt = Pelmaro::Pelmaro::Read(forced.bytes);
        // A rebuild places each model once, so the models read back equal the models stored,
        // however often the original placed them.
        ASSERT_EQ(rebuilt->Models().size(), forced.modelCount);
        for (const auto& model : original->Models()) {
            // Looked up by id and not by position in the list, since the original may place one
            // model several times; such placements are all compared with the same rebuilt model.
            // at() throws if an id lies outside the rebuilt list.
            const auto& again = *rebuilt->Models().at(model->Id());
            ASSERT_EQ(again.Voxels().size(), model->Voxels().size());
            for (std::size_t i = 0; i < again.Voxels().size(); ++i) {
                EXPECT_EQ(again.Voxels()[i].Position, model->Voxels()[i].Position);
                EXPECT_EQ(again.Voxels()[i].Color, model->Voxels()[i].Color);
            }
        }
        // Chunks are tallied by type, so this compares how many there are of each and not their
        // bytes.
        std::map<Pelmaro::ChunkType, int> kept, before;
        for (const auto& chunk : original->Chunks()) ++before[chunk->Type()];
        for (const auto& chunk : rebuilt->Chunks()) ++kept[chunk->Type()];
        for (auto type : {Pelmaro::ChunkType::TransformNode, Pelmaro::ChunkType::GroupNode,
                          Pelmaro::ChunkType::ShapeNode}) {
            // The rebuild writes nodes of its own, whose number may differ from the original's, so
            // the three node types are taken out of both tallies.
            before.erase(type);
            kept.erase(type);
        }
        EXPECT_EQ(kept, before);
    }
}

} // namespace
