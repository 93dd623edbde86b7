// The contact sheet: thumbnails in rows in the order given, shrunk by averaging, and an even pick of
// frames from a long recording.
#include "tools/contact-sheet/ContactSheet.h"

#include "engine/render/PngWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds flat-coloured pictures, tiles them and samples single pixels of the sheet, so each
// expected colour and position can be worked out by hand. The frame picker is checked on plain
// counts, and the size limit both through direct calls and by running the tool on a saved PNG.
engine::Picture Flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    engine::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

std::array<std::uint8_t, 3> At(const engine::Picture& p, int x, int y) {
    // Pixels are row-major with four bytes each, so (x, y) starts at (y * width + x) * 4. There is
    // no bounds check: callers must stay inside the picture.
    const std::uint8_t* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {q[0], q[1], q[2]};
}

TEST(ContactSheet, ThumbnailsGoInRowsInOrderAtTheFirstFramesAspect) {
    // A checkered frame averages to grey; the others are flat red and blue.
    engine::Picture checker = Flat(40, 80, 0, 0, 0);
    // Every second pixel becomes 200. Going from 40 x 80 to 10 x 20, a thumbnail pixel covers 4 x
    // 4 source pixels, eight at 200 and eight at 0, which average to 100.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + y) % 2) std::fill_n(&checker.rgba[(static_cast<std::size_t>(y) * 40 + x) * 4], 3, 200);
    const auto sheet = contactsheet::Tile({checker, Flat(40, 80, 255, 0, 0), Flat(20, 20, 0, 0, 255)},
                                          {.columns = 2, .thumbWidth = 10, .gap = 2});
    // One leading gap, then thumbnail plus gap per column: 2 + 2 * (10 + 2) = 26. Rows follow the
    // same rule with height 10 * 80 / 40 = 20, giving 46.
    ASSERT_EQ(sheet.width, 2 + 2 * 12);
    ASSERT_EQ(sheet.height, 2 + 2 * 22) << "two rows of 10 x 20 thumbnails";
    EXPECT_EQ(At(sheet, 2 + 5, 2 + 10), (std::array<std::uint8_t, 3>{100, 100, 100}));
    EXPECT_EQ(At(sheet, 14 + 5, 2 + 10), (std::array<std::uint8_t, 3>{255, 0, 0}));
    // Columns start at x = 2 and 14, rows at y = 2 and 24; adding (5, 10) lands mid-thumbnail.
    EXPECT_EQ(At(sheet, 2 + 5, 24 + 10), (std::array<std::uint8_t, 3>{0, 0, 255}))
        << "scaled into the same box";
    EXPECT_EQ(At(sheet, 14 + 5, 24 + 10), (std::array<std::uint8_t, 3>{24, 24, 32}))
        << "background where no frame is";
    EXPECT_TRUE(contactsheet::Tile({}, {}).rgba.empty());
}

TEST(ContactSheet, ALongRecordingIsPickedEvenlyWithItsFirstAndLastFrame) {
    EXPECT_EQ(contactsheet::Pick(4, 10), (std::vector<std::size_t>{0, 1, 2, 3}));
    // Five picks leave four steps over indices 0 to 100, so each step is 25. A single pick takes
    // the last frame.
    EXPECT_EQ(contactsheet::Pick(101, 5), (std::vector<std::size_t>{0, 25, 50, 75, 100}));
    EXPECT_EQ(contactsheet::Pick(7, 1), (std::vector<std::size_t>{6}));
    EXPECT_TRUE(contactsheet::Pick(0, 5).empty());
}

TEST(ContactSheet, ASheetPastItsBoundIsRefusedBeforeAnythingIsAllocated) {
    // A frame of 1 x 8192 at 4096 pixels wide would be a 4100 x 33.5M sheet: 550 GB.
    const std::vector<engine::Picture> tall = {Flat(1, 8192, 0, 0, 0)};
    const contactsheet::Layout wide{.columns = 6, .thumbWidth = 4096};
    const contactsheet::SheetSize size = contactsheet::Measure(tall, wide);
    // Six columns are allowed, but one frame makes one column: 4 + (4096 + 4), with a default gap
    // of 4.
    EXPECT_EQ(size.width, 4 + 4100);
    EXPECT_EQ(size.height, 4 + std::int64_t{4096} * 8192 + 4);
    EXPECT_GT(size.width * size.height, contactsheet::kMaxSheetPixels);
    EXPECT_TRUE(contactsheet::Tile(tall, wide).rgba.empty());

    testing_support::TempFolder folder;
    const auto frame = folder.Path() / "tall.png";
    ASSERT_TRUE(engine::WritePng(frame.string(), 1, 8192, tall[0].rgba, false));
    testing_support::CommandRun run =
        testing_support::RunCommand(std::string(CONTACT_SHEET_PATH) + " --thumb-width 4096 -o " +
                                    (folder.Path() / "sheet.png").string() + " " + frame.string());
    // A refused sheet exits with 1, unlike the 2 of a wrong command line.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("contact-sheet: a sheet of 4104x33554440 pixels"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "sheet.png"));
}

} // namespace
