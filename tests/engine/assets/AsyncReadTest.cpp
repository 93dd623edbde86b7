/*
 * Checks asset reads against two mounts of the same content, a plain folder and a zip archive
 * packed from it. The fixture writes and packs the file before the body runs, and the body puts
 * both sources through the same expectations, so they have to behave alike.
 */
#include "engine/assets/Assets.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// One small file, mounted from a folder and from the zip made of it.
class AsyncReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.Path() / "pack";
        fs::create_directories(root / "levels");
        // Binary mode keeps the newline one byte, which makes the 8 bytes expected below hold on
        // any platform. The temporary stream closes at the semicolon, so the file is complete
        // before it is packed.
        std::ofstream(root / "levels" / "one.txt", std::ios::binary) << "1,2,3;\n4";
        zip = temp.Path() / "assets.zip";
        const std::string command = "cd \"" + root.string() +
                                    "\" && \"" DEMOLITION_CMAKE_COMMAND "\" -E tar cf \"" + zip.string() +
                                    "\" --format=zip levels";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override { engine::Assets::Unmount(); }

    testing_support::TempFolder temp;
    fs::path root;
    fs::path zip;
};

TEST_F(AsyncReadTest, ReadsFromAFolderOrAZipAndAFailureIsItsResultNotAThrow) {
    for (const fs::path& source : {root, zip}) {
        SCOPED_TRACE(source.string());
        engine::Assets::Mount(source.string());
        engine::AssetRead read = engine::Assets::ReadAsync("levels/one.txt");
        ASSERT_TRUE(read.IsDone());
        EXPECT_EQ(read.result(), engine::AssetReadResult::Success);
        EXPECT_EQ(read.text(), "1,2,3;\n4");
        EXPECT_EQ(read.bytes().size(), 8u);
        EXPECT_TRUE(read.error().empty());

        // From the folder mount the second path leads back to the real file, so only refusing to
        // leave the mount makes it fail.
        for (const char* bad : {"levels/two.txt", "../pack/levels/one.txt"}) {
            engine::AssetRead failed = engine::Assets::ReadAsync(bad);
            ASSERT_TRUE(failed.IsDone()) << bad;
            EXPECT_EQ(failed.result(), engine::AssetReadResult::ConnectionError) << bad;
            EXPECT_STREQ(engine::AssetReadResultName(failed.result()), "ConnectionError");
            EXPECT_TRUE(failed.bytes().empty()) << bad;
            EXPECT_NE(failed.error().find(bad), std::string::npos) << failed.error();
        }
    }
    engine::Assets::Unmount();
    EXPECT_EQ(engine::Assets::ReadAsync("levels/one.txt").result(), engine::AssetReadResult::ConnectionError)
        << "nothing mounted";
}

} // namespace
