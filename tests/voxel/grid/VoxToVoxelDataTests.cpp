// Turning a read model into a grid: placement, overwrites, the out-of-grid warning and rethrow, and
// the size guard, for models made of records and for models read from a file (whose grid comes
// straight from the file's bytes and must be the one its records give).
#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Model.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

namespace {

using Pelmaro::Model;

// Converts models made in memory to voxel grids and checks size, cell order, colours and refusals.
// MakeModel supplies the model without a file; its size stays a float vector, so fractional,
// negative and NaN sizes can reach GenerateVoxelData. Good input is judged by the returned grid,
// bad input by the exception together with its text or the logged warning.
Model MakeModel(glm::vec3 size, std::vector<Pelmaro::Voxel> voxels) {
    return Model(0, std::nullopt, glm::vec3(0), size, std::move(voxels), false);
}

TEST(VoxelConversion, PlacesVoxelsByIndexAndFillsTheRestEmpty) {
    const auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(
        MakeModel({2, 1, 1}, {Pelmaro::Voxel(glm::vec3(1, 0, 0), glm::vec4(255, 0, 0, 255))}));
    EXPECT_EQ(grid.Size, glm::ivec3(2, 1, 1));
    ASSERT_EQ(grid.Blocks.size(), 2u);
    EXPECT_EQ(grid.Blocks[0].color, glm::vec4(0, 0, 0, 255));
    EXPECT_FALSE(grid.Blocks[0].active);
    // Red 255 is divided down to 1 while alpha is stored as 255, so the colour channels and alpha
    // have different ranges.
    EXPECT_EQ(grid.Blocks[1].color, glm::vec4(1, 0, 0, 255));
    EXPECT_TRUE(grid.Blocks[1].active);

    // (0, 1, 1) in a 2 x 2 x 2 model is index 0 + 2 * (1 + 2 * 1) = 6; palette alpha 0 still gives 255;
    // a fractional size is floored and a fractional position truncated.
    const auto cube = Trelvik::VoxToVoxelData::GenerateVoxelData(
        MakeModel({2.9f, 2, 2}, {Pelmaro::Voxel(glm::vec3(0, 1.7f, 1), glm::vec4(51, 102, 204, 0))}));
    EXPECT_EQ(cube.Size, glm::ivec3(2, 2, 2));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cube.Blocks[i].active, i == 6) << i;
    EXPECT_EQ(cube.Blocks[6].color, glm::vec4(0.2f, 0.4f, 0.8f, 255.0f));
}

TEST(VoxelConversion, LaterVoxelAtTheSamePlaceWinsAndNoVoxelsGiveAnEmptyGrid) {
    const auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(
        MakeModel({1, 1, 1}, {Pelmaro::Voxel(glm::vec3(0), glm::vec4(255, 0, 0, 255)),
                              Pelmaro::Voxel(glm::vec3(0), glm::vec4(0, 0, 255, 255))}));
    EXPECT_EQ(grid.Blocks[0].color, glm::vec4(0, 0, 1, 255));

    const auto empty = Trelvik::VoxToVoxelData::GenerateVoxelData(MakeModel({3, 4, 5}, {}));
    ASSERT_EQ(empty.Blocks.size(), 60u);
    for (const auto& cell : empty.Blocks) EXPECT_FALSE(cell.active);
}

// Records in any order, with repeats on one cell, land as a plain fill of the flat grid would put
// them: both with palette colours (whole numbers) and with colours a model made in code may hold.
TEST(VoxelConversion, RecordsInAnyOrderLandAsAPlainFillWouldPutThem) {
    for (const float fraction : {0.0f, 0.25f}) {
        const glm::ivec3 size(5, 4, 3);
        std::vector<Pelmaro::Voxel> voxels;
        std::uint32_t state = 7;
        auto next = [&state] { return static_cast<float>((state = state * 1664525u + 1013904223u) >> 8); };
        for (int i = 0; i < 90; ++i) // more records than cells: many land on a cell already taken
            voxels.emplace_back(
                glm::vec3(std::fmod(next(), 5.0f), std::fmod(next(), 4.0f), std::fmod(next(), 3.0f)),
                glm::vec4(static_cast<float>(i) + fraction, static_cast<float>(2 * i % 256), 9, 255));
        std::vector<Trelvik::Voxel> expected(60);
        for (const auto& v : voxels)
            expected[static_cast<std::size_t>(v.Position.x + 5 * (v.Position.y + 4 * v.Position.z))] =
                Trelvik::Voxel(v.Color, true);
        const auto grid = Trelvik::VoxToVoxelData::GenerateVoxelData(MakeModel(glm::vec3(size), voxels));
        ASSERT_EQ(grid.Blocks.size(), 60u);
        for (std::size_t i = 0; i < 60; ++i) {
            EXPECT_EQ(grid.Blocks[i].active, expected[i].active) << fraction << " cell " << i;
            if (expected[i].active)
                EXPECT_EQ(grid.Blocks[i].color, expected[i].color) << fraction << " cell " << i;
        }
    }
}

TEST(VoxelConversion, VoxelOutsideTheGridLogsAWarningAndRethrows) {
    struct Case {
        glm::vec3 position;
        const char* text;
    };
    // In a 4 x 4 x 4 grid (4, 0, 0) has flat index 4 and (0, -1, 2) has 28, both inside the 64
    // cells. A check of the flat index alone would let them through, so each axis has to be
    // checked.
    for (const Case& c : {Case{{4, 0, 0}, "4/0/0"}, Case{{0, -1, 2}, "0/-1/2"}, Case{{1, 1, 9}, "1/1/9"}}) {
        engine::LogCapture capture;
        const Model model = MakeModel({4, 4, 4}, {Pelmaro::Voxel(glm::vec3(0), glm::vec4(1, 1, 1, 255)),
                                                  Pelmaro::Voxel(c.position, glm::vec4(1, 1, 1, 255))});
        EXPECT_THROW(Trelvik::VoxToVoxelData::GenerateVoxelData(model),
                     Pelmaro::Exceptions::OutOfRangeException);
        ASSERT_EQ(capture.Count(engine::LogLevel::Warning), 1);
        // Voxel 1 is the place in the model's list, counted from 0; the voxel before it is valid.
        EXPECT_EQ(capture.Lines()[0].message,
                  std::string("Error sorting Voxel Array! \n Voxel: 1, Array Position: ") + c.text +
                      "Index was outside the bounds of the array.");
    }
}

TEST(VoxelConversion, RefusesSizesNoGridCanHoldBeforeAllocating) {
    struct Case {
        glm::vec3 size;
        const char* named;
    };
    // 4097 * 4096 is 16781312, just past the 16777216 cells a grid may have. A depth of -0.5 would
    // truncate to 0, so it has to be refused before truncation.
    const Case cases[] = {{{4097, 4096, 1}, "4097/4096/1"},
                          {{-1, 4, 4}, "-1/4/4"},
                          {{4, 4, -0.5f}, "4/4/-0.5"},
                          {{1e30f, 1e30f, 1e30f}, "/"},
                          {{std::nanf(""), 1, 1}, "/1/1"}};
    for (const Case& c : cases) {
        // A plain throw check would not be enough, because the message must also name the refused
        // size.
        try {
            Trelvik::VoxToVoxelData::GenerateVoxelData(MakeModel(c.size, {}));
            ADD_FAILURE() << "accepted size " << c.named;
        } catch (const Pelmaro::Exceptions::ArgumentOutOfRangeException& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

// The grid of a model read from a file, cell for cell and bit for bit, against the grid of a model
// made from that model's records.
void ExpectGridOfRecords(const Pelmaro::Interfaces::IModel& read, const std::string& what) {
    ASSERT_TRUE(read.Packed().has_value()) << what;
    const auto fromFile = Trelvik::VoxToVoxelData::GenerateVoxelData(read);
    const auto fromRecords = Trelvik::VoxToVoxelData::GenerateVoxelData(
        Model(read.Id(), read.Name(), read.Position(), read.Size(), read.Voxels(), read.IsCopy()));
    ASSERT_EQ(fromFile.Size, fromRecords.Size) << what;
    ASSERT_EQ(fromFile.Blocks.size(), fromRecords.Blocks.size()) << what;
    for (std::size_t i = 0; i < fromFile.Blocks.size(); ++i) {
        const Trelvik::Voxel& a = fromFile.Blocks[i];
        const Trelvik::Voxel& b = fromRecords.Blocks[i];
        ASSERT_TRUE(a.active == b.active && std::memcmp(&a.color, &b.color, sizeof(a.color)) == 0)
            << what << ", cell " << i;
    }
}

TEST(VoxelConversion, FileModelsGiveTheGridTheirRecordsGive) {
    // Voxels in a converter's column order (z fastest), in layer order, and in layer order with one
    // voxel out of it; repeats on a cell (the later wins); a model taller than the 256 layers a
    // voxel can reach, and one flatter than a layer of keys.
    struct Case {
        const char* name;
        glm::ivec3 size;
        bool columns;
        bool oneOutOfOrder;
    };
    const Case cases[] = {{"columns", {7, 5, 6}, true, false},
                          {"layers", {7, 5, 6}, false, false},
                          {"layers but one", {7, 5, 6}, false, true},
                          {"taller than 256", {3, 2, 300}, true, false},
                          {"one layer", {9, 4, 1}, false, false}};
    for (const Case& c : cases) {
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        std::uint32_t state = 11;
        auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
        const int zs = std::min(c.size.z, 256);
        for (int outer = 0; outer < (c.columns ? c.size.x * c.size.y : zs); ++outer)
            for (int inner = 0; inner < (c.columns ? zs : c.size.x * c.size.y); ++inner) {
                if (next() % 3 == 0) continue;
                const int xy = c.columns ? outer : inner, z = c.columns ? inner : outer;
                const auto colour = static_cast<std::uint8_t>(1 + next() % 255);
                cells.push_back({static_cast<std::uint8_t>(xy % c.size.x),
                                 static_cast<std::uint8_t>(xy / c.size.x), static_cast<std::uint8_t>(z),
                                 colour});
                if (next() % 5 == 0) cells.push_back({cells.back().x, cells.back().y, cells.back().z, 200});
            }
        if (c.oneOutOfOrder) cells.push_back({1, 1, 0, 9});
        Pelmaro::VoxWriter writer;
        for (int i = 1; i <= 255; ++i)
            writer.SetColor(i - 1, glm::u8vec4(i, (7 * i) % 256, 255 - i, i % 3 == 0 ? 0 : 255));
        writer.PlaceModel(writer.AddModel(c.size, cells), {0, 0, 0}, "m");
        const auto file = Pelmaro::Pelmaro::Read(writer.ToBytes());
        ExpectGridOfRecords(*file->Models()[0], c.name);
    }

    const auto folder = testing_support::SharedVoxFolder();
    if (folder.empty())
        GTEST_SKIP() << "../shared/vox/ is not there (a user's clone): the editor's files are not checked";
    for (const char* name : {"chr_knight.vox", "test_groups.vox", "test_multiple_model_scene.vox"}) {
        const auto file = Pelmaro::Pelmaro::Read((folder / name).string(), false);
        for (const auto& model : file->Models()) ExpectGridOfRecords(*model, name);
    }
}

TEST(VoxelConversion, FileVoxelOutsideItsModelLogsAWarningAndRethrows) {
    // The first voxel outside the box in file order is the one named, whatever follows it.
    struct Case {
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        const char* text;
    };
    const Case cases[] = {{{{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 9, 0, 1}}, "Voxel: 1, Array Position: 4/0/0"},
                          {{{3, 3, 3, 1}, {1, 1, 1, 1}, {0, 0, 200, 1}}, "Voxel: 2, Array Position: 0/0/200"},
                          {{{0, 255, 0, 1}}, "Voxel: 0, Array Position: 0/255/0"}};
    for (const Case& c : cases) {
        Pelmaro::VoxWriter writer;
        writer.PlaceModel(writer.AddModel({4, 4, 4}, c.cells), {0, 0, 0}, "m");
        const auto file = Pelmaro::Pelmaro::Read(writer.ToBytes());
        engine::LogCapture capture;
        EXPECT_THROW(Trelvik::VoxToVoxelData::GenerateVoxelData(*file->Models()[0]),
                     Pelmaro::Exceptions::OutOfRangeException);
        ASSERT_EQ(capture.Count(engine::LogLevel::Warning), 1);
        EXPECT_EQ(capture.Lines()[0].message, std::string("Error sorting Voxel Array! \n ") + c.text +
                                                  "Index was outside the bounds of the array.");
    }
}

} // namespace
