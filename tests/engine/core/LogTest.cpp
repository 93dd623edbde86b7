// What the log prints comes from files as often as from code: control characters in it never
// reach the terminal, while captured lines keep the message as it was made.
#include "engine/core/Log.h"
#include "engine/core/Printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, ControlCharactersFromFilesDoNotReachTheTerminal) {
    const std::string message = "Cannot read models/\x1b[2Jtower.vox\r: line one\nline\ttwo\x07";
    engine::LogCapture capture;
    testing::internal::CaptureStderr();
    engine::Log::Warning(message);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("models/?[2Jtower.vox?: line one\nline\ttwo?"), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x1b'), std::string::npos);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].message, message);
}

TEST(Log, PrintableQuotesAPieceOfAFile) {
    EXPECT_EQ(engine::Printable("\x1b[2J"), "\"?[2J\"");
    EXPECT_EQ(engine::Printable("a\nb\tc\r"), "\"a\\nb\\tc\\r\"");
    EXPECT_EQ(engine::Printable(std::string(50, 'x'), 4), "\"xxxx...\"");
}

} // namespace
