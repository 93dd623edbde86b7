// Every command line a user can get wrong ends the same way, in the game and in every tool: the
// problem on standard error and exit status 2, while --help prints the usage and exits 0.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs a program path from a build-time macro with an argument string; the test joins
// the two with a space, runs the line through the shell and judges only the exit code and the two
// output streams. The same programs then run again with --help.
struct Usage {
    const char* program;
    const char* arguments;
};

TEST(ToolUsage, EveryUsageErrorExitsTwoAndHelpExitsZero) {
    // An input that cannot be opened counts as a usage error too, as with the missing frame. Level
    // 13 is one past the table, and an empty string runs the tool with no arguments.
    const Usage errors[] = {
        {DEMOLITION_EXE, "--no-such-flag"},
        {DEMOLITION_EXE, "--frames"},
        {DEMOLITION_EXE, "--frames lots"},
        {CONTACT_SHEET_PATH, "--no-such-flag"},
        {CONTACT_SHEET_PATH, "-o sheet.png"},
        {CONTACT_SHEET_PATH, "-o sheet.png /no/such/frame.png"},
        {LEVEL_GEN_PATH, "--no-such-flag"},
        {LEVEL_GEN_PATH, "--level 13 --out x"},
        {LEVEL_GEN_PATH, ""},
        {SFX_GEN_PATH, "a b"},
        {SPRITE_GEN_PATH, "a b"},
        {VOX_FRAGMENTS_PATH, "--no-such-flag"},
        {VOX_FRAGMENTS_PATH, ""},
        {VOX_GEN_PATH, "a b"},
        {VOX_INFO_PATH, ""},
        {VOX_INFO_PATH, "x.vox --builder quick"},
        {VOX_UPGRADE_PATH, ""},
        {VOX_UPGRADE_PATH, "x.vox -o y.vox --in-place"},
    };
    for (const auto& [program, arguments] : errors) {
        SCOPED_TRACE(std::string(program) + " " + arguments);
        testing_support::CommandRun run = testing_support::RunCommand(std::string(program) + " " + arguments);
        // Exactly 2 is demanded, not just non-zero: a shell reports a missing program as 127, and
        // RunCommand gives -1 when nothing could start.
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_FALSE(run.err.empty());
    }
    const char* programs[] = {DEMOLITION_EXE, CONTACT_SHEET_PATH, LEVEL_GEN_PATH,
                              SFX_GEN_PATH,   SPRITE_GEN_PATH,    VOX_FRAGMENTS_PATH,
                              VOX_GEN_PATH,   VOX_INFO_PATH,      VOX_UPGRADE_PATH};
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        testing_support::CommandRun run = testing_support::RunCommand(std::string(program) + " --help");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(run.out.empty());
    }
}

} // namespace
