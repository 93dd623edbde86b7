// Grid value types and the grid index mapping in all its forms.
#include "voxel/grid/GridIndex.h"
#include "voxel/grid/TempBlock.h"
#include "voxel/grid/Voxel.h"
#include "voxel/grid/VoxelData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Trelvik::GridIndex;
using Trelvik::TempBlock;

TEST(VoxelTypes, VoxelScalesReaderColourAndStoresAlpha255) {
    const Trelvik::Voxel cell(glm::vec4(255, 128, 0, 77), true);
    EXPECT_EQ(cell.color, glm::vec4(1.0f, 0.5019608f, 0.0f, 255.0f));
    EXPECT_TRUE(cell.active);
    const Trelvik::Voxel copy(cell);
    EXPECT_EQ(copy.color, cell.color);
    EXPECT_TRUE(copy.active);
}

TEST(VoxelTypes, TempBlockEqualityUsesNormalAndColourTolerance) {
    const glm::vec4 base(0.25f, 0.5f, 0.75f, 255.0f);
    struct Case {
        TempBlock other;
        bool equal;
        const char* why;
    };
    const TempBlock a{base, 0, -1};
    const Case cases[] = {
        {{base, 1, -1}, true, "active is not compared"},
        {{base + glm::vec4(0, 0.000001f, 0, 0), 0, -1}, true, "1e-6 apart"},
        {{base + glm::vec4(0, 0, 0.0001f, 0), 0, -1}, false, "1e-4 apart"},
        {{base, 0, 1}, false, "other normal"},
        {{glm::vec4(base.r, base.g, base.b, std::nanf("")), 0, -1}, false, "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.Equals(c.other), c.equal) << c.why;
        EXPECT_EQ(c.other.Equals(a), c.equal) << c.why << " (swapped)";
    }
    // The tolerance is per pair: a ~ b and b ~ c do not make a ~ c.
    const TempBlock b{base + glm::vec4(6e-6f, 0, 0, 0), 0, -1}, c{base + glm::vec4(12e-6f, 0, 0, 0), 0, -1};
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(b.Equals(c));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ((TempBlock{glm::vec4(1, 0, 0.5f, 255), 1, -1}.ToString()),
              "Color: RGBA(1.000, 0.000, 0.500, 255.000), Active: 1, Normal: -1");
}

TEST(VoxelTypes, CopiedVoxelDataSharesItsCells) {
    Trelvik::VoxelData first(glm::ivec3(2, 1, 1), Trelvik::VoxelArray(2));
    Trelvik::VoxelData second = first;
    second.Blocks[1].active = true;
    EXPECT_TRUE(first.Blocks[1].active);
    Trelvik::VoxelArray independent = first.Blocks.Clone();
    independent[0].active = true;
    EXPECT_FALSE(first.Blocks[0].active);
}

TEST(VoxelTypes, IndexFormsAgreeInsideTheGrid) {
    const glm::ivec3 size(4, 3, 2);
    EXPECT_EQ(GridIndex::To1D(glm::ivec3(1, 2, 1), size), 21);
    EXPECT_EQ(GridIndex::To3D(21, 4, 3), glm::vec3(1, 2, 1));
    EXPECT_EQ(GridIndex::To3D(0, 4, 3), glm::vec3(0, 0, 0));
    EXPECT_EQ(GridIndex::To3D(23, 4, 3), glm::vec3(3, 2, 1));
    int expected = 0;
    for (int z = 0; z < size.z; ++z) {
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x, ++expected) {
                const glm::vec3 cell(x, y, z);
                EXPECT_EQ(GridIndex::To1D(glm::ivec3(x, y, z), size), expected);
                EXPECT_EQ(GridIndex::To1D(cell, glm::vec3(size)), expected);
                EXPECT_EQ(GridIndex::To1D(cell, size), expected);
                EXPECT_EQ(GridIndex::To3D(expected, size.x, size.y), cell);
            }
        }
    }
    // Only the low 32 bits of the index take part.
    EXPECT_EQ(GridIndex::To3D((std::int64_t(1) << 32) + 21, 4, 3), glm::vec3(1, 2, 1));
    // Fractions are truncated after the float arithmetic: 1.5 + 20 = 21.5 -> 21; 2.9 + 0 -> 2.
    EXPECT_EQ(GridIndex::To1D(glm::vec3(1.5f, 2.0f, 1.0f), glm::vec3(size)), 21);
    EXPECT_EQ(GridIndex::To1D(glm::vec3(2.9f, 0.0f, 0.0f), glm::vec3(size)), 2);
    // A grid of exactly 2^24 cells is still exact at its far end.
    EXPECT_EQ(GridIndex::To1D(glm::vec3(255, 255, 255), glm::vec3(256)), 16777215);
}

TEST(VoxelTypes, FloatIndexFormsMisplaceCellsAbove2To24Cells) {
    // 4096 x 4096 x 2 cells: (1, 0, 1) is 16777217, which single precision rounds to 16777216.
    const glm::ivec3 size(4096, 4096, 2);
    EXPECT_EQ(GridIndex::To1D(glm::ivec3(1, 0, 1), size), 16777217);
    EXPECT_EQ(GridIndex::To1D(glm::vec3(1, 0, 1), glm::vec3(size)), 16777216);
    EXPECT_GT(std::int64_t(size.x) * size.y * size.z, GridIndex::MaxCells);
    // Values no int32 can hold come back as an index no grid has.
    EXPECT_EQ(GridIndex::TruncateToInt(std::nanf("")), INT32_MIN);
    EXPECT_EQ(GridIndex::TruncateToInt(3e9f), INT32_MIN);
}

} // namespace
