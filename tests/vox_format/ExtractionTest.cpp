// Model extraction through the byte entry: pairing of transforms and shapes, copies, global
// translations through groups, palette indexing and the failures of a bad scene graph.
#include "tests/vox_format/VoxFixtures.h"

#include "vox_format/Model.h"
#include "vox_format/Palette.h"
#include "vox_format/Pelmaro.h"

#include <gtest/gtest.h>

namespace {

using namespace vox_test;
using Pelmaro::ByteWriter;

std::shared_ptr<Pelmaro::Interfaces::IVoxFile> Read(const Bytes& bytes) {
    return Pelmaro::Pelmaro::Read(bytes);
}

// Root transform 0 -> group 1 -> transforms 2 and 4 -> shapes 3 and 5, both showing model 0.
Bytes TwoPlacementsOfOneModel() {
    // Transform 2 has a name and no "_t", transform 4 the reverse, so the two placements can be
    // told apart. The three edge lengths differ, so mixed-up axes would show in the global
    // positions.
    return File({Size(2, 4, 6), Xyzi({{0, 0, 0, 1}, {1, 3, 5, 2}}), Trn(0, 1), Grp(1, {2, 4}),
                 Trn(2, 3, {{"_name", "left"}}), Shp(3, {0}), Trn(4, 5, {}, {{{"_t", "5 0 -2"}}}),
                 Shp(5, {0}), Rgba()});
}

// Ids do not tell placements apart: both models report id 0, and only the later one in transform
// order is a copy. Name and position come from the placing transform, size and local voxel
// positions from the model.
TEST(VoxExtraction, RepeatedModelIdsAreCopiesWithTheirOwnPlacement) {
    auto file = Read(TwoPlacementsOfOneModel());
    ASSERT_EQ(file->Models().size(), 2u);
    const auto& first = *file->Models()[0];
    const auto& second = *file->Models()[1];
    EXPECT_EQ(first.Id(), 0);
    EXPECT_EQ(second.Id(), 0);
    EXPECT_FALSE(first.IsCopy());
    EXPECT_TRUE(second.IsCopy());
    EXPECT_EQ(first.Name(), std::optional<std::string>("left"));
    EXPECT_FALSE(second.Name().has_value());
    EXPECT_EQ(first.Size(), second.Size());
    EXPECT_EQ(second.Position(), glm::vec3(5, 0, -2));
    ASSERT_EQ(first.Voxels().size(), 2u);
    ASSERT_EQ(second.Voxels().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first.Voxels()[i].Position, second.Voxels()[i].Position);
        EXPECT_EQ(second.Voxels()[i].GlobalPosition - first.Voxels()[i].GlobalPosition, glm::vec3(5, 0, -2));
    }
    EXPECT_EQ(first.Voxels()[1].GlobalPosition, glm::vec3(0, 1, 2)); // (0 + 1, 3, 5) - 0.5 * (2, 4, 6)
    EXPECT_EQ(first.ToString(), "Id: 0, Name: left, Position: 0, 0, 0, Size: 2, 4, 6, Voxel Count: 2");
}

// A model's position is the sum of the first-frame translations from its placing transform up to
// the root. The climb finds the group that lists the transform, then the transform that holds that
// group. In the nested scene transform 2 gives (0, 0, 1) + (0, 10, 0) + (100, 0, 0) = (100, 10,
// 1).
TEST(VoxExtraction, GlobalTranslationAddsEveryAncestorsFirstFrame) {
    // 0 (no "_t") holds group 1, which lists transform 2 ("10 20 30"), which holds shape 3.
    auto simple = Read(File({Size(4, 6, 8), Xyzi({{0, 0, 0, 1}}), Trn(0, 1), Grp(1, {2}),
                             Trn(2, 3, {}, {{{"_t", "10 20 30"}}}), Shp(3, {0}), Rgba()}));
    ASSERT_EQ(simple->Models().size(), 1u);
    EXPECT_EQ(simple->Models()[0]->Position(), glm::vec3(10, 20, 30));
    EXPECT_EQ(simple->Models()[0]->Voxels()[0].GlobalPosition, glm::vec3(8, 17, 26));

    // Three levels, later frames and rotations ignored; group 7 lists transform 2 first but nothing
    // holds group 7, so the scan goes on to group 5. Transforms 2 and 6 share their ancestors.
    auto nested = Read(File({Size(2, 2, 2), Xyzi({{1, 1, 1, 1}}), Grp(7, {2}),
                             Trn(0, 1, {}, {{{"_t", "100 0 0"}}, {{"_t", "999 999 999"}}}), Grp(1, {9, 4}),
                             Trn(4, 5, {}, {{{"_t", "0 10 0"}, {"_r", "17"}}}), Grp(5, {2, 6}),
                             Trn(2, 3, {{"_hidden", "1"}}, {{{"_t", "0 0 1"}}}), Shp(3, {0}),
                             Trn(6, 8, {}, {{{"_t", "0 0 -5"}}}), Shp(8, {0}), Rgba()}));
    ASSERT_EQ(nested->Models().size(), 2u);
    EXPECT_EQ(nested->Models()[0]->Position(), glm::vec3(100, 10, 1));
    // Voxel (1, 1, 1) lies at exactly half of size 2, so the offset cancels and the global
    // position equals the model's. The transform is marked hidden, which does not keep its model
    // out of the list.
    EXPECT_EQ(nested->Models()[0]->Voxels()[0].GlobalPosition, glm::vec3(100, 10, 1));
    EXPECT_EQ(nested->Models()[1]->Position(), glm::vec3(100, 10, -5));
}

TEST(VoxExtraction, PairsFollowTransformOrderAndShapeModelOrder) {
    // Shapes come first in the file; the pairs still follow the transforms. Model 2 is never placed.
    auto file = Read(File({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Size(2, 2, 2), Xyzi({}), Size(3, 3, 3),
                           Xyzi({}), Shp(11, {1, 0}), Shp(10, {1}), Trn(0, 10, {{"_name", "a"}}),
                           Trn(1, 11, {{"_name", "b"}}), Rgba()}));
    ASSERT_EQ(file->Models().size(), 3u);
    // Transform 0 shows model 1 through shape 10. Transform 1 then shows models 1 and 0 through
    // shape 11, in the order of that shape's list. Model 1 is a copy by then, but model 0 is not:
    // the flag depends on whether the model id was placed before, not on its place in the list.
    const std::pair<int, bool> expected[] = {{1, false}, {1, true}, {0, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file->Models()[i]->Id(), expected[i].first);
        EXPECT_EQ(file->Models()[i]->IsCopy(), expected[i].second);
    }
    EXPECT_EQ(file->Models()[0]->Name(), std::optional<std::string>("a"));
    EXPECT_EQ(file->Models()[2]->Name(), std::optional<std::string>("b"));
    EXPECT_EQ(file->Models()[0]->Size(), glm::vec3(2));
    EXPECT_TRUE(file->Models()[0]->Voxels().empty());
}

TEST(VoxExtraction, ColourIndexNamesThePaletteEntryBeforeIt) {
    ByteWriter rgba;
    // Entry i gets red = i, so a colour's red value names the entry it came from. Entry 0 is (255,
    // 128, 0) instead, and its green part tells it from entry 255, which also has red 255.
    for (int i = 0; i < 256; ++i) rgba.Byte(i == 0 ? 255 : i).Byte(i == 0 ? 128 : 0).Byte(0).Byte(255);
    auto file = Read(File({Size(3, 1, 1), Xyzi({{0, 0, 0, 1}, {1, 0, 0, 255}, {2, 0, 0, 100}}), Trn(0, 1),
                           Shp(1, {0}), Chunk("RGBA", rgba.Take())}));
    const auto& voxels = file->Models()[0]->Voxels();
    EXPECT_EQ(voxels[0].Color, glm::vec4(255, 128, 0, 255)); // unscaled
    EXPECT_EQ(voxels[1].Color, glm::vec4(254, 0, 0, 255));
    EXPECT_EQ(voxels[2].Color, glm::vec4(99, 0, 0, 255));
    EXPECT_EQ(voxels[0].ToString(), "Position: [0, 0, 0], Color: [255, 128, 0, 255]");
    EXPECT_EQ(file->Palette().Colors().size(), 256u);
    EXPECT_EQ(file->Palette().Colors()[255], glm::vec4(255, 0, 0, 255));
}

// Placements come from pairs of transform and shape, so SIZE and XYZI alone yield no model,
// although all four chunks are read and listed.
TEST(VoxExtraction, FileWithoutSceneGraphPlacesNoModel) {
    auto file = Read(
        File({Chunk("PACK", ByteWriter().Int32(1).Take()), Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Rgba()}));
    EXPECT_TRUE(file->Models().empty());
    EXPECT_EQ(file->Chunks().size(), 4u);
}

TEST(VoxExtraction, BadSceneGraphsFail) {
    struct Case {
        const char* name;
        Bytes file;
        const char* kind;
        const char* message;
    };
    // Transforms and shapes share one set of ids, so Shp(0) next to Trn(0) is a duplicate key.
    // Colour index 0 is out of range because the entry before it would be -1. In the looping chain
    // the climb from transform 4 goes by group 3 to transform 2, by group 1 to transform 0, and
    // from there back to group 3, so it would not end without the cycle check.
    const Case cases[] = {
        {"more SIZE than XYZI", File({Size(1, 1, 1), Size(1, 1, 1), Xyzi({}), Rgba()}), "invalid-data",
         "Can not extract models, because the number of SIZE chunks does not match the number of XYZI "
         "chunks!"},
        {"no RGBA chunk", File({Size(1, 1, 1), Xyzi({})}), "invalid-data",
         "Can not read the palette, because the file has no RGBA chunk!"},
        {"transform and shape share an id",
         File({Size(1, 1, 1), Xyzi({}), Trn(0, 1), Shp(0, {0}), Shp(1, {0}), Rgba()}), "duplicate-key",
         "Key: 0"},
        {"two groups share an id", File({Grp(4, {}), Grp(4, {}), Rgba()}), "duplicate-key", ""},
        {"model id past the last model", File({Size(1, 1, 1), Xyzi({}), Trn(0, 1), Shp(1, {1}), Rgba()}),
         "range", ""},
        {"negative model id", File({Size(1, 1, 1), Xyzi({}), Trn(0, 1), Shp(1, {-1}), Rgba()}), "range", ""},
        {"colour index 0", File({Size(1, 1, 1), Xyzi({{0, 0, 0, 0}}), Trn(0, 1), Shp(1, {0}), Rgba()}),
         "range", ""},
        {"placing transform without frames",
         File({Size(1, 1, 1), Xyzi({}), Trn(0, 1, {}, {}), Shp(1, {0}), Rgba()}), "range", ""},
        {"parent without frames",
         File({Size(1, 1, 1), Xyzi({}), Trn(0, 1, {}, {}), Grp(1, {2}), Trn(2, 3), Shp(3, {0}), Rgba()}),
         "range", ""},
        {"parent chain loops",
         File({Size(1, 1, 1), Xyzi({}), Trn(0, 1), Grp(1, {2}), Trn(2, 3), Grp(3, {0, 4}), Trn(4, 5),
               Shp(5, {0}), Rgba()}),
         "invalid-data", "Can not extract models, because the scene graph contains a cycle!"},
        {"transform is its own parent",
         File({Size(1, 1, 1), Xyzi({}), Trn(0, 1), Grp(1, {0, 2}), Trn(2, 3), Shp(3, {0}), Rgba()}),
         "invalid-data", "cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError([&] { Read(c.file); }, c.kind, c.message);
    }
}

TEST(VoxExtraction, NodesOffThePlacementChainAreNotChecked) {
    // A frameless transform holding an empty group, and a shape with no models: nothing to place.
    auto file = Read(File({Size(1, 1, 1), Xyzi({{0, 0, 0, 0}}), Trn(0, 1, {}, {}), Grp(1, {}),
                           Trn(2, 3, {}, {}), Shp(3, {}), Rgba()}));
    // Colour index 0 and frameless transforms are range errors in BadSceneGraphsFail. Here no
    // transform leads to a shape with a model id, so neither the voxel's colour nor the frames are
    // looked up.
    EXPECT_TRUE(file->Models().empty());
}

TEST(VoxExtraction, ModelCopiesShareTheirVoxels) {
    Pelmaro::Model model(3, std::nullopt, {1, 2, 3}, {4, 5, 6},
                         std::vector<Pelmaro::Voxel>{Pelmaro::Voxel({1, 1, 1}, {9, 9, 9, 255})}, false);
    Pelmaro::Model copy = model.GetCopy();
    EXPECT_TRUE(copy.IsCopy());
    // Addresses are compared, not contents: GetCopy hands out the same voxel storage. Models
    // placed by reading a file cannot share it this way, since their voxels carry the global
    // positions of their own placement.
    EXPECT_EQ(&copy.Voxels(), &model.Voxels());
    EXPECT_EQ(copy.Id(), 3);
    EXPECT_EQ(copy.Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copy.Size(), glm::vec3(4, 5, 6));
    // Building a model does not work out global positions: with position (1, 2, 3) and size (4, 5,
    // 6) the voxel's stays at zero. That sum belongs to extraction.
    EXPECT_EQ(copy.Voxels()[0].GlobalPosition, glm::vec3(0));
    EXPECT_TRUE(copy.GetCopy().IsCopy());
    EXPECT_EQ(model.ToString(), "Id: 3, Name: , Position: 1, 2, 3, Size: 4, 5, 6, Voxel Count: 1");

    Pelmaro::Palette palette({{1, 2, 3, 4}, {255, 0, 0.5f, 255}});
    EXPECT_EQ(palette.ToString(), "0: [1, 2, 3, 4]\n1: [255, 0, 0.5, 255]");
}

TEST(VoxExtraction, HeaderIsReadWithoutChecks) {
    for (std::int32_t version : {150, 200, -7}) {
        Bytes bytes = File({Rgba()}, version);
        bytes[0] = 'X'; // the magic is not examined
        // Thirteen bytes follow the main chunk. They cause neither an error nor another chunk, so
        // nothing after the end of the main chunk counts.
        auto file = Read(Join({bytes, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}));
        EXPECT_EQ(file->VersionNumber(), version);
        ASSERT_EQ(file->Chunks().size(), 1u);
        EXPECT_EQ(file->Chunks()[0]->Type(), Pelmaro::ChunkType::Palette);
    }
    // Four bytes of magic and only three of the version: the header's length matters even though
    // the magic's content does not.
    ExpectError([] { Read({'V', 'O', 'X', ' ', 150, 0, 0}); }, "range");
    ExpectError([] { Read({}); }, "range");
    // Eight bytes leave the factory nothing to read the main chunk's id from.
    ExpectError([] { Read({'V', 'O', 'X', ' ', 150, 0, 0, 0}); }, "range");
}

} // namespace

namespace {

// A small file that places one 4096-voxel model `placements` times from a single shape node.
Bytes OneModelPlacedOften(int placements) {
    std::vector<std::array<std::uint8_t, 4>> voxels;
    // Counts x fastest, then y, then z, filling the 16 by 16 by 16 cube once: i = 273 gives (1, 1,
    // 1) and i = 4095 gives (15, 15, 15). The fourth value is colour index 1, which the palette
    // can serve.
    for (int i = 0; i < 4096; ++i)
        voxels.push_back({static_cast<std::uint8_t>(i % 16), static_cast<std::uint8_t>(i / 16 % 16),
                          static_cast<std::uint8_t>(i / 256), 1});
    return File({Size(16, 16, 16), Xyzi(voxels), Trn(0, 1), Shp(1, std::vector<std::int32_t>(placements, 0)),
                 Rgba()});
}

TEST(VoxExtraction, PlacementsBeyondTheVoxelBudgetAreRefusedBeforeTheyAreMade) {
    // 16,385 placements of 4,096 voxels are 67,112,960 records (2.7 GB) from a file of about 330 KB:
    // past the default cap of 2^26, and far past what a file that stores 4,096 voxels may place
    // (2^22). Refused at once, with the figures named.
    const Bytes hostile = OneModelPlacedOften(16385);
    EXPECT_LT(hostile.size(), 400u * 1024);
    ExpectError(
        [&] { Read(hostile); }, "invalid-data",
        "places 67112960 voxels in 16385 placements, more than the limit of 4194304 voxels for a file "
        "that stores 4096!");
    // 1,024 placements are 2^22 records: exactly the budget, and read.
    EXPECT_EQ(Read(OneModelPlacedOften(1024))->Models().size(), 1024u);
    ExpectError([&] { Read(OneModelPlacedOften(1025)); }, "invalid-data", "more than the limit of 4194304");

    // The caller sets the budget: the same scene in a smaller form passes a budget that fits it
    // exactly and fails one voxel below.
    const Bytes tenPlacements = OneModelPlacedOften(10);
    auto file = Pelmaro::Pelmaro::Read(tenPlacements, 40960);
    ASSERT_EQ(file->Models().size(), 10u);
    EXPECT_EQ(file->Models()[9]->Voxels().size(), 4096u);
    EXPECT_TRUE(file->Models()[9]->IsCopy());
    ExpectError([&] { Pelmaro::Pelmaro::Read(tenPlacements, 40959); }, "invalid-data",
                "places 40960 voxels in 10 placements");
}

} // namespace

namespace {

TEST(VoxExtraction, MoreGridCellsThanOneFull256CubeOrMorePlacementsThanTheLimitAreRefused) {
    // A 2 KB file of two 256^3 models holding one voxel each would have a resetable voxel object
    // build two full grids with their reset copies (1.35 GB); one is allowed.
    auto models = [](int count) {
        std::vector<Bytes> chunks;
        std::vector<std::int32_t> ids;
        for (int i = 0; i < count; ++i) {
            chunks.push_back(Size(256, 256, 256));
            chunks.push_back(Xyzi({{0, 0, 0, 1}}));
            ids.push_back(i);
        }
        chunks.push_back(Trn(0, 1));
        chunks.push_back(Shp(1, ids));
        chunks.push_back(Rgba());
        return File(chunks);
    };
    EXPECT_EQ(Read(models(1))->Models().size(), 1u);
    // A long shape list of a one-voxel model: few voxels and cells, but an object per placement.
    const auto shapeList = [](int placements) {
        return File({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 1),
                     Shp(1, std::vector<std::int32_t>(placements, 0)), Rgba()});
    };
    EXPECT_EQ(Read(shapeList(4096))->Models().size(), 4096u);
    ExpectError([&] { Read(shapeList(4097)); }, "invalid-data",
                "places 4097 models, more than the limit of 4096!");
    ExpectError(
        [&] { Read(models(2)); }, "invalid-data",
        "places models of 33554432 grid cells in 2 placements, more than the limit of 16777216 cells!");
    // Far past any integer type: the figure is still named as it is.
    ExpectError(
        [&] {
            Read(File({Size(INT32_MAX, INT32_MAX, -INT32_MAX), Xyzi({}), Trn(0, 1), Shp(1, {0}), Rgba()}));
        },
        "invalid-data", "places models of 9903520314283042");
}

} // namespace

#include "vox_format/ChunkFactory.h"
#include "vox_format/Helper.h"

namespace {

TEST(VoxExtraction, ReadModelsKeepTheFileBytesAndLayOutRecordsOnlyWhenAsked) {
    std::shared_ptr<const Pelmaro::Interfaces::IModel> first, second;
    {
        auto file = Read(TwoPlacementsOfOneModel());
        first = file->Models()[0];
        second = file->Models()[1];
    } // the models outlive the file and its chunks
    const auto packed = first->Packed();
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(packed->bytes.begin(), packed->bytes.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 3, 5, 2}));
    EXPECT_EQ(packed->Count(), 2u);
    EXPECT_EQ(packed->palette.size(), 256u);
    // Both placements read the one XYZI chunk; neither holds a copy of it.
    EXPECT_EQ(second->Packed()->bytes.data(), packed->bytes.data());
    EXPECT_EQ(first->VoxelCount(), 2u);

    // Records laid out on demand hold what the model's placement gives them.
    const auto& voxels = second->Voxels();
    ASSERT_EQ(voxels.size(), 2u);
    EXPECT_EQ(voxels[1].Position, glm::vec3(1, 3, 5));
    EXPECT_EQ(voxels[1].GlobalPosition, glm::vec3(5, 1, 0)); // (5 + 1, 3, -2 + 5) - 0.5 * (2, 4, 6)
    EXPECT_EQ(voxels[1].Color, glm::vec4(1, 254, 7, 255));   // colour index 2: entry 1
    EXPECT_EQ(&second->Voxels(), &voxels);                   // made once

    // A copy shares them; a model made from records has no file bytes.
    const Pelmaro::Model copy = dynamic_cast<const Pelmaro::Model&>(*second).GetCopy();
    EXPECT_EQ(&copy.Voxels(), &voxels);
    EXPECT_EQ(copy.Packed()->bytes.data(), packed->bytes.data());
    EXPECT_FALSE(
        Pelmaro::Model(0, std::nullopt, {}, {1, 1, 1}, std::vector<Pelmaro::Voxel>{}, false).Packed());
}

TEST(VoxExtraction, AColourIndexZeroIsFoundWhereverItLies) {
    // Indices are checked two voxels at a time: every count and position, odd and even, and the
    // voxel after the last whole pair.
    for (int count = 1; count <= 9; ++count) {
        std::vector<std::array<std::uint8_t, 4>> voxels(static_cast<std::size_t>(count), {0, 0, 0, 255});
        for (std::size_t i = 0; i < voxels.size(); ++i) voxels[i][0] = static_cast<std::uint8_t>(i);
        EXPECT_EQ(Read(File({Size(9, 1, 1), Xyzi(voxels), Trn(0, 1), Shp(1, {0}), Rgba()}))->Models().size(),
                  1u);
        for (int bad = 0; bad < count; ++bad) {
            SCOPED_TRACE(std::to_string(count) + " voxels, index 0 at " + std::to_string(bad));
            auto withZero = voxels;
            withZero[static_cast<std::size_t>(bad)][3] = 0;
            ExpectError(
                [&] {
                    Read(File({Size(9, 1, 1), Xyzi(withZero), Trn(0, 1), Shp(1, {0}), Rgba()}));
                },
                "range", "colour index 0, because the palette has no entry -1!");
        }
    }
    // A palette given by the caller may be shorter: an index past its end names no entry either.
    const auto main = Pelmaro::ChunkFactory::Parse(Join({Chunk(
        "MAIN", {}, Join({Size(2, 1, 1), Xyzi({{0, 0, 0, 2}, {1, 0, 0, 3}}), Trn(0, 1), Shp(1, {0})}))}));
    const Pelmaro::Palette two({{1, 2, 3, 255}, {4, 5, 6, 255}});
    ExpectError([&] { Pelmaro::Helper::ExtractModels(*main, two); }, "range",
                "colour index 3, because the palette has no entry 2!");
}

} // namespace
