// Fragment files as designers and vox-fragments write them: the name beside the model, the entry and
// index rules, and errors that point at the entry and the piece at fault.
#include "voxel/fragments/FragmentFile.h"

#include <gtest/gtest.h>

namespace {

using Trelvik::FragmentFile;
using Trelvik::FragmentFileError;
using Trelvik::FragmentList;

// PathFor swaps each ".vox" in the path, folder names included, for an underscore, the index and
// ".txt". A path without it comes back unchanged, which HasOwnName can tell beforehand.
TEST(FragmentFile, NameReplacesEveryVoxWithTheModelIndex) {
    EXPECT_EQ(FragmentFile::PathFor("a/b.vox", 2), "a/b_2.txt");
    EXPECT_EQ(FragmentFile::PathFor("Levels/tower.vox", 0), "Levels/tower_0.txt");
    EXPECT_EQ(FragmentFile::PathFor("x.vox/y.vox", 11), "x_11.txt/y_11.txt");
    EXPECT_TRUE(FragmentFile::HasOwnName("a/b.vox"));
    EXPECT_FALSE(FragmentFile::HasOwnName("a/b.VOX")) << "the rule is case-sensitive";
    EXPECT_EQ(FragmentFile::PathFor("a/b.VOX", 0), "a/b.VOX") << "which would name the model itself";
}

// Semicolons split entries and commas split indices. An entry without indices keeps its place as
// an empty slot, so in "0,1;;5" the 5 stays in entry 2. White space around a number and a leading
// plus are accepted.
TEST(FragmentFile, EntriesSlotsAndIndices) {
    struct Case {
        const char* text;
        FragmentList want;
    } cases[] = {
        {"0,1,2;3,4", {{0, 1, 2}, {3, 4}}},
        {"0,1;;5", {{0, 1}, {}, {5}}},
        {"0,1;", {{0, 1}, {}}},
        {"0,1; ;7", {{0, 1}, {}, {7}}},
        {"0, 1,\t2 ;3\n", {{0, 1, 2}, {3}}},
        {"+5", {{5}}},
        {"", {{}}},
        {";", {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FragmentFile::Parse(c.text, 100, "t_0.txt"), c.want);
    }
}

// Entries count from 0. The 32-bit check comes before the grid check, where 100 cells allow 0 to
// 99. A line break after a number is accepted, but as a whole entry it is an error, while a single
// space there makes an empty slot.
TEST(FragmentFile, BadPiecesNameTheFileTheEntryAndThePiece) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"0,1;\n", "Fragment file models/t_0.txt, entry 1: \"\\n\" is not a cell index (a whole number)"},
        {"0,1;2,x3", "Fragment file models/t_0.txt, entry 1: \"x3\" is not a cell index (a whole number)"},
        {"0,,1", "Fragment file models/t_0.txt, entry 0: \"\" is not a cell index (a whole number)"},
        {"1 2", "Fragment file models/t_0.txt, entry 0: \"1 2\" is not a cell index (a whole number)"},
        {"0;;;1.5", "Fragment file models/t_0.txt, entry 3: \"1.5\" is not a cell index (a whole number)"},
        {"2147483648", "Fragment file models/t_0.txt, entry 0: \"2147483648\" does not fit a 32-bit cell index"},
        {"3;100", "Fragment file models/t_0.txt, entry 1: cell index 100 lies outside the grid (100 cells)"},
        {"-1", "Fragment file models/t_0.txt, entry 0: cell index -1 lies outside the grid (100 cells)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            FragmentFile::Parse(c.text, 100, "models/t_0.txt");
            // Without this line a text that parses would pass its case unnoticed, since the
            // message is compared in the handler alone.
            ADD_FAILURE() << "parsed";
        } catch (const FragmentFileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(FragmentFile, FilesPastWhatAVoxelObjectKeepsAreRefusedBeforeTheyAreKept) {
    const auto refusal = [](const std::string& text, std::int64_t cells) {
        try {
            FragmentFile::Parse(text, cells, "models/t_0.txt");
        } catch (const FragmentFileError& error) {
            return std::string(error.what());
        }
        return std::string("parsed");
    };
    // 131,071 separators make 131,072 slots, exactly the limit; one more separator goes over it.
    const std::string slots(FragmentFile::MaxEntries - 1, ';');
    EXPECT_EQ(refusal(slots, 10), "parsed") << "empty slots up to the limit";
    EXPECT_EQ(refusal(slots + ";", 10),
              "Fragment file models/t_0.txt holds 131073 entries, more than the 131072 a voxel object keeps");

    std::string fragments;
    // Empty slots do not count as fragments: the text passes with 8,193 entries until a 0 fills
    // the last one.
    for (std::size_t i = 0; i < FragmentFile::MaxFragments; ++i) fragments += "0;";
    EXPECT_EQ(refusal(fragments, 10), "parsed") << "8,192 fragments and an empty last slot";
    EXPECT_EQ(refusal(fragments + "0", 10),
              "Fragment file models/t_0.txt, entry 8192: the file holds more than the 8192 fragments a voxel "
              "object keeps");

    EXPECT_EQ(refusal("0,1,2,3", 4), "parsed");
    // All five indices lie inside the grid, but 0 comes twice, so the entry is longer than the
    // grid has cells.
    EXPECT_EQ(refusal("1;0,1,2,3,0", 4),
              "Fragment file models/t_0.txt, entry 1: 5 cell indices, more than the grid's 4 cells");
}

TEST(FragmentFile, FormatWritesWhatParseReads) {
    FragmentList fragments{{0, 1, 2}, {}, {3, 2147483647}, {9}};
    const std::string text = FragmentFile::Format(fragments);
    EXPECT_EQ(text, "0,1,2;;3,2147483647;9") << "no trailing separator, no line break";
    // The index 2147483647 is the highest that fits 32 bits and needs a grid of 2147483648 cells,
    // so the cell count has to be wider than the indices.
    EXPECT_EQ(FragmentFile::Parse(text, 2147483648LL, "f"), fragments);
    EXPECT_EQ(FragmentFile::Format({}), "");
}

} // namespace
