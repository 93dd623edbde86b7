// The game run as a player runs it, asked for files it cannot write: each case must end with an
// error line naming the file and exit status 1, never a quiet 0.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct GameRun {
    // Minus one lies outside the 0 to 255 that a process can exit with, so it cannot be mistaken
    // for a real result.
    int exitCode = -1;
    std::string output; ///< stdout and stderr together
};

// Runs the executable through the shell and waits for it to end. `args` is pasted in unquoted so
// that one string can carry several options, which means a path inside it must not contain spaces.
// Each call overwrites the same run.log, so the output returned belongs to this run alone.
GameRun Demolition(const testing_support::TempFolder& folder, const std::string& args) {
    const auto log = folder.Path() / "run.log";
    const std::string command =
        std::string("\"") + DEMOLITION_EXE + "\" --frames 2 --mute --log-level warning" + " --data-dir \"" +
        (folder.Path() / "data").string() + "\" " + args + " > \"" + log.string() + "\" 2>&1";
    GameRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so the code has to be unpacked before
    // it can be compared with 0 or 1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

TEST(RequestedOutputs, AnOutputThatCannotBeWrittenFailsTheRun) {
    testing_support::TempFolder folder;
    folder.Write("plain.txt", "a file where a folder is expected");
    const std::string plain = (folder.Path() / "plain.txt").string();
    struct Case {
        // `named` is the text expected right before " was not written"; the tail of a path is
        // enough, as with never.png.
        std::string args, named;
    };
    // /dev/full opens normally but fails on writing, while a path below plain.txt cannot even be
    // created because its parent is a file. The last path is writable, but the run has rendering
    // switched off.
    const Case cases[] = {
        {"--headless --screenshot /dev/full", "/dev/full"},
        {"--headless --screenshot " + plain + "/shot.png", plain + "/shot.png"},
        {"--headless --record " + plain + "/frames", plain + "/frames"},
        {"--headless --audio-out /dev/full", "/dev/full"},
        {"--headless --audio-out " + plain + "/mix.wav", plain + "/mix.wav"},
        {"--no-render --screenshot " + (folder.Path() / "never.png").string(), "never.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const GameRun run = Demolition(folder, c.args);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("[error]"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.named + " was not written"), std::string::npos) << run.output;
    }

    // The same outputs, writable, succeed.
    const GameRun fine =
        Demolition(folder, "--headless --screenshot " + (folder.Path() / "shot.png").string() + " --record " +
                               (folder.Path() / "frames").string());
    EXPECT_EQ(fine.exitCode, 0) << fine.output;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "shot.png"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "frames" / "frame_00000.png"));
}

} // namespace
