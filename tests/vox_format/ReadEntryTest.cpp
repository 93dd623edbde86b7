// The file entries (plain files, packed assets), our writer, and the editor's own sample files.
#include "tests/vox_format/VoxFixtures.h"

#include "engine/assets/Assets.h"
#include "tests/support/TestSupport.h"
#include "vox_format/ChunkFactory.h"
#include "vox_format/DefaultPalette.h"
#include "vox_format/Interfaces/ITransformNodeChunk.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace {

using namespace vox_test;

// Places a, then b, then a again, so Read lists three models and marks the third as a copy of the
// first. Only palette entry 0 is set, and it serves colour index 1; the voxel with index 2 falls
// on an entry left unset.
Pelmaro::VoxWriter TwoModelScene() {
    Pelmaro::VoxWriter writer;
    writer.SetVersion(200);
    writer.SetColor(0, {255, 128, 0, 255});
    int a = writer.AddModel({2, 2, 2}, {{0, 0, 0, 1}, {1, 1, 1, 2}});
    int b = writer.AddModel({4, 1, 1}, {{3, 0, 0, 1}});
    writer.PlaceModel(a, {10, 0, 10}, "tour \u00e9");
    writer.PlaceModel(b, {-4, 2, 0});
    writer.PlaceModel(a, {0, 0, 0});
    return writer;
}

TEST(VoxWriter, WrittenSceneReadsBack) {
    auto file = Pelmaro::Pelmaro::Read(TwoModelScene().ToBytes());
    EXPECT_EQ(file->VersionNumber(), 200);
    ASSERT_EQ(file->Models().size(), 3u);
    const auto& first = *file->Models()[0];
    EXPECT_EQ(first.Name(), std::optional<std::string>("tour \u00e9"));
    EXPECT_EQ(first.Position(), glm::vec3(10, 0, 10));
    EXPECT_EQ(first.Size(), glm::vec3(2));
    EXPECT_EQ(first.Voxels()[0].Color, glm::vec4(255, 128, 0, 255));
    // Index 2 was given no colour. It reads back as 1, 1, 1, 255 and not as the default palette's
    // 255, 255, 204, 255.
    EXPECT_EQ(first.Voxels()[1].Color, glm::vec4(1, 1, 1, 255));
    EXPECT_EQ(file->Models()[1]->Position(), glm::vec3(-4, 2, 0));
    // The expected value is placement plus cell minus half the size, with the half kept as a
    // fraction: x = -4 + 3 - 2 = -3, y = 2 + 0 - 0.5 = 1.5, z = 0 + 0 - 0.5 = -0.5.
    EXPECT_EQ(file->Models()[1]->Voxels()[0].GlobalPosition, glm::vec3(-3, 1.5f, -0.5f));
    EXPECT_TRUE(file->Models()[2]->IsCopy());

    // The name is stored as one byte per character, as the format's editor writes it.
    const auto& content =
        file->Chunks()[6]->Content(); // SIZE, XYZI, SIZE, XYZI, root, group, first transform
    // Six characters, so the length prefix is 6 in little-endian order. As UTF-8 the accented
    // letter would take two bytes and the prefix would be 7.
    const Bytes stored = {6, 0, 0, 0, 't', 'o', 'u', 'r', ' ', 0xE9};
    EXPECT_NE(std::search(content.begin(), content.end(), stored.begin(), stored.end()), content.end());
}

// Builds the node chain by hand instead of through PlaceModel: transform 0 leads to shape 1, which
// shows model 0. Ids 0 and 1 are then taken, so the next free one is 2. The model has no voxels
// and its transform is hidden, yet it is still listed when read.
TEST(VoxWriter, NodeFlagsReadBack) {
    Pelmaro::VoxWriter writer;
    writer.AddModel({1, 1, 1}, {});
    Pelmaro::VoxWriter::TransformNode node;
    node.nodeId = 0;
    node.childNodeId = 1;
    node.hidden = true;
    node.rotation = 40;
    node.layerId = 3;
    node.translation = {1, -2, 3};
    writer.AddTransform(node);
    writer.AddShape({1, {0}});
    EXPECT_EQ(writer.NextNodeId(), 2);
    auto file = Pelmaro::Pelmaro::Read(writer.ToBytes());
    // The one model's SIZE and XYZI are chunks 0 and 1, so the transform is chunk 2. The cast
    // gives null for another type of chunk, and the assertion then ends the test before the
    // pointer is used.
    auto transform = std::dynamic_pointer_cast<Pelmaro::Interfaces::ITransformNodeChunk>(file->Chunks()[2]);
    ASSERT_NE(transform, nullptr);
    EXPECT_TRUE(transform->IsHidden());
    EXPECT_EQ(transform->LayerId(), 3);
    EXPECT_EQ(transform->Frames()[0].Rotation, 40);
    EXPECT_EQ(transform->Frames()[0].Translation, glm::vec3(1, -2, 3));
    EXPECT_EQ(file->Models().size(), 1u);
}

TEST(VoxWriter, CopiedChunksKeepTheirBytes) {
    const Bytes material = Chunk("MATL", Pelmaro::ByteWriter().Int32(3).Pairs({{"_type", "_glass"}}).Take());
    const Bytes layer = Chunk("LAYR", Pelmaro::ByteWriter().Int32(0).Pairs({}).Int32(-1).Take(),
                              Chunk("NOTE", Pelmaro::ByteWriter().Int32(1).String("wall").Take()));
    const Bytes pack = Chunk("PACK", Pelmaro::ByteWriter().Int32(1).Take());
    const Bytes source = File({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Rgba(), material, layer, pack});
    // Parse starts at a chunk, so the 8 bytes ahead of the main chunk are cut off: four of magic
    // and four of version.
    auto main = Pelmaro::ChunkFactory::Parse(std::span(source).subspan(8));

    Pelmaro::VoxWriter writer;
    writer.AddModel({1, 1, 1}, {{0, 0, 0, 1}});
    // The source's size, voxel and palette chunks are passed over because the writer makes its
    // own; copying them as well would put them in the file twice.
    for (const auto& chunk : main->Children())
        if (chunk->Type() == Pelmaro::ChunkType::MaterialNew || chunk->Type() == Pelmaro::ChunkType::Layer ||
            chunk->Type() == Pelmaro::ChunkType::Pack)
            writer.AddChunk(*chunk);
    const Bytes written = writer.ToBytes();
    for (const Bytes* copy : {&material, &layer, &pack})
        EXPECT_NE(std::search(written.begin(), written.end(), copy->begin(), copy->end()), written.end());

    // PACK ahead of the models, the other copies after the palette in the order added.
    auto file = Pelmaro::Pelmaro::Read(written);
    std::vector<Pelmaro::ChunkType> order;
    for (const auto& chunk : file->Chunks()) order.push_back(chunk->Type());
    using Pelmaro::ChunkType;
    // PACK was added last and still comes first. No node chunks appear, since nothing was placed,
    // and the note is absent because it hangs under the layer.
    EXPECT_EQ(order, (std::vector{ChunkType::Pack, ChunkType::Size, ChunkType::Voxel, ChunkType::Palette,
                                  ChunkType::MaterialNew, ChunkType::Layer}));
    EXPECT_EQ(file->Chunks()[5]->Children().at(0)->Type(), ChunkType::Note);
}

TEST(DefaultPalette, MatchesTheFormatsTable) {
    // Entry i serves colour index i + 1: spot checks against the format's table, whose values hold
    // r in the lowest byte (index 1 = 0xffffffff, 2 = 0xffccffff, 16 = 0xff6699ff, 37 = 0xffffffcc,
    // 255 = 0xff111111, 0 = 0x00000000).
    const auto& colors = Pelmaro::DefaultPalette::Colors();
    EXPECT_EQ(colors[0], glm::u8vec4(255, 255, 255, 255));
    EXPECT_EQ(colors[1], glm::u8vec4(255, 255, 204, 255));
    EXPECT_EQ(colors[15], glm::u8vec4(255, 153, 102, 255));
    EXPECT_EQ(colors[36], glm::u8vec4(204, 255, 255, 255));
    EXPECT_EQ(colors[254], glm::u8vec4(17, 17, 17, 255));
    // Entry 255 would serve index 256, which wraps round to 0, the table's transparent colour.
    EXPECT_EQ(colors[255], glm::u8vec4(0, 0, 0, 0));
}

TEST(VoxReadEntry, PlainFiles) {
    testing_support::TempFolder folder;
    auto path = folder.Path() / "scene.vox";
    TwoModelScene().Save(path);
    EXPECT_EQ(Pelmaro::Pelmaro::Read(path.string(), false)->Models().size(), 3u);
    ExpectError([&] { Pelmaro::Pelmaro::Read((folder.Path() / "missing.vox").string(), false); },
                "file-not-found", "missing.vox");
    // A folder exists, so it is reported as an io error and not as a missing file.
    ExpectError([&] { Pelmaro::Pelmaro::Read(folder.Path().string(), false); }, "io");
}

TEST(VoxReadEntry, PipesDevicesAndHugeFilesAreRefusedUnread) {
    testing_support::TempFolder folder;
#if !defined(__EMSCRIPTEN__) // the browser's file system has no pipes, and node's shows them as files
    const auto pipe = folder.Path() / "pipe.vox";
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. A reader that opened it before checking the file type would hang the test, as
    // would reading /dev/zero to its end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ExpectError([&] { Pelmaro::Pelmaro::Read(pipe.string(), false); }, "io", "not a regular file");
    ExpectError([] { Pelmaro::Pelmaro::Read("/dev/zero", false); }, "io", "not a regular file");
#endif
    // A sparse file: its size is all there is to it, no disk space is used.
    const auto huge = folder.Path() / "huge.vox";
    TwoModelScene().Save(huge);
    // One byte over the limit. The start is still a valid scene, so the size alone has to bring
    // the refusal.
    std::filesystem::resize_file(huge, Pelmaro::Pelmaro::MaxFileBytes + 1);
    ExpectError([&] { Pelmaro::Pelmaro::Read(huge.string(), false); }, "io",
                "268435457 bytes, more than the 268435456");
}

TEST(VoxReadEntry, PackedAssets) {
    testing_support::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "models");
    TwoModelScene().Save(folder.Path() / "models" / "scene.vox");
    engine::Assets::Mount(folder.Path().string());
    EXPECT_EQ(Pelmaro::Pelmaro::Read("models/scene.vox", true)->VersionNumber(), 200);
    ExpectError([] { Pelmaro::Pelmaro::Read("models/other.vox", true); }, "file-not-found",
                "models/other.vox");
    ExpectError([] { Pelmaro::Pelmaro::Read("../scene.vox", true); }, "argument");
    engine::Assets::Unmount();
    // The path that worked above fails as io once nothing is mounted, which keeps an absent mount
    // apart from an absent file.
    ExpectError([] { Pelmaro::Pelmaro::Read("models/scene.vox", true); }, "io");
}

TEST(VoxSharedFiles, EditorFilesReadAsDescribed) {
    auto folder = testing_support::SharedVoxFolder();
    if (folder.empty()) GTEST_SKIP() << "../shared/vox/ is absent; the editor's sample files are not checked";
    // What each sample has to yield. The voxel count sums over the listed models, copies included.
    // firstPositions covers only as many leading models as it has entries, so an empty list skips
    // that check.
    struct Expected {
        const char* file;
        std::size_t chunks, models, copies, voxels;
        std::vector<glm::vec3> firstPositions;
    };
    const Expected files[] = {
        {"chr_knight.vox", 284, 1, 0, 398, {{0, 0, 10}}},
        {"test_groups.vox", 353, 19, 4, 1754, {{10, 0, 10}, {34, 0, 10}, {58, 0, 10}}},
        {"test_multiple_model_scene.vox", 510, 104, 63, 12926, {}},
    };
    for (const Expected& expected : files) {
        SCOPED_TRACE(expected.file);
        auto file = Pelmaro::Pelmaro::Read((folder / expected.file).string(), false);
        EXPECT_EQ(file->VersionNumber(), 150);
        EXPECT_EQ(file->Chunks().size(), expected.chunks);
        ASSERT_EQ(file->Models().size(), expected.models);
        std::size_t copies = 0, voxels = 0, named = 0;
        for (const auto& model : file->Models()) {
            copies += model->IsCopy();
            voxels += model->Voxels().size();
            named += model->Name() == std::optional<std::string>("stairs");
        }
        EXPECT_EQ(copies, expected.copies);
        EXPECT_EQ(voxels, expected.voxels);
        for (std::size_t i = 0; i < expected.firstPositions.size(); ++i)
            EXPECT_EQ(file->Models()[i]->Position(), expected.firstPositions[i]);
        if (std::string(expected.file) == "test_multiple_model_scene.vox") {
            EXPECT_GE(named, 1u);
            // The index map stands beside the first chunk at the top level and not beneath it, so
            // both places are looked at.
            EXPECT_EQ(file->Chunks()[0]->GetChildren(Pelmaro::ChunkType::IndexMap).size(), 0u);
            bool hasIndexMap = false;
            for (const auto& chunk : file->Chunks())
                hasIndexMap |= chunk->Type() == Pelmaro::ChunkType::IndexMap;
            EXPECT_TRUE(hasIndexMap);
        }
    }
}

} // namespace
