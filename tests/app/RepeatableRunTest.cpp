// Runs with a fixed frame time repeat exactly: the same flags give the same state hash whatever the
// number of workers, a recording of a run replays to the state it ended in, and a recording that
// was changed, or is not one, is answered the way the README says.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using testing_support::CommandRun;
using testing_support::TempFolder;

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

/// The game with a fresh data folder (the purse is part of the state), logging errors only.
CommandRun Game(const TempFolder& folder, const std::string& data, const std::string& args) {
    std::filesystem::remove_all(folder.Path() / data);
    return testing_support::RunCommand(std::string("\"") + DEMOLITION_EXE + "\" --no-render --mute --log-level error " +
                                       "--data-dir " + Quoted(folder.Path() / data) + " " + args);
}

/// The last "state: frame F hash H" line of a run.
std::string StateLine(const std::string& out) {
    std::string last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("state: frame ", 0) == 0) last = line;
    return last;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string kBotRun = "--autoplay --level 1 --dt 0.0166667 --seed 7";

TEST(RepeatableRun, TheSameFlagsEndInTheSameStateWhateverTheWorkers) {
    TempFolder folder;
    const CommandRun one = Game(folder, "data", kBotRun + " --workers 1 --state-hash 300");
    const CommandRun three = Game(folder, "data", kBotRun + " --workers 3 --state-hash 300");
    ASSERT_EQ(one.exitCode, 0) << one.out << one.err;
    ASSERT_EQ(three.exitCode, 0) << three.out << three.err;
    ASSERT_FALSE(StateLine(one.out).empty()) << one.out;
    EXPECT_EQ(StateLine(one.out), StateLine(three.out));
    // The hashes on the way agree too, not only the last one.
    const std::regex every("state: frame [0-9]+ hash [0-9a-f]{16}");
    auto lines = [&](const std::string& out) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), every); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    };
    EXPECT_GE(lines(one.out).size(), 3u) << one.out;
    EXPECT_EQ(lines(one.out), lines(three.out));
}

TEST(RepeatableRun, ARecordingReplaysToTheStateItEndedInAndAChangedOneDoesNot) {
    TempFolder folder;
    const auto file = folder.Path() / "run.replay";
    const CommandRun recorded = Game(folder, "data", kBotRun + " --record-input " + Quoted(file));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.out << recorded.err;
    const std::string text = ReadText(file);
    ASSERT_NE(text.find("\nF "), std::string::npos) << "the bot's touches are in it:\n" << text;
    EXPECT_NE(text.find("\nseed 7\n"), std::string::npos) << text;

    const CommandRun replayed = Game(folder, "data", "--replay " + Quoted(file));
    EXPECT_EQ(replayed.exitCode, 0) << replayed.out << replayed.err;
    EXPECT_EQ(StateLine(replayed.out), StateLine(recorded.out));
    EXPECT_NE(replayed.out.find("is the recorded one"), std::string::npos) << replayed.out;

    // The first press moved to the screen's corner: the run goes elsewhere, and the replay says so.
    std::istringstream lines(text);
    std::ostringstream changed;
    bool moved = false;
    for (std::string line; std::getline(lines, line);) {
        if (!moved && line.find(" pointer-down 0 ") != std::string::npos) {
            line = line.substr(0, line.find(" pointer-down 0 ")) + " pointer-down 0 1 1";
            moved = true;
        }
        changed << line << '\n';
    }
    ASSERT_TRUE(moved) << text;
    folder.Write("changed.replay", changed.str());
    const CommandRun elsewhere = Game(folder, "data", "--replay " + Quoted(folder.Path() / "changed.replay"));
    EXPECT_EQ(elsewhere.exitCode, 3) << elsewhere.out << elsewhere.err;
    EXPECT_NE(elsewhere.out.find("differs from the recording"), std::string::npos) << elsewhere.out;
}

TEST(RepeatableRun, AFileThatIsNoRecordingIsOneErrorNamingItsLine) {
    TempFolder folder;
    const std::string head = "voxel-demolition replay 1\nscene Boot\ndt 0.02\nseed 1\n";
    struct Case {
        const char* name;
        std::string text;
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"not a recording", "hello\n", ":1:", "not a replay file"},
        {"newer format", "voxel-demolition replay 2\n", ":1:", "newer than this game reads"},
        {"unknown event", head + "F 3 pinch 0 1 1\nend 9 0000000000000001\n", ":5:", "unknown event"},
        {"frames backwards", head + "F 5 key-down 119 0 0\nF 4 key-up 119 0 0\nend 9 0000000000000001\n", ":6:",
         "comes after frame 5"},
        {"bad hash", head + "end 9 xyz\n", ":5:", "16 hexadecimal digits"},
        {"cut short", head + "F 3 key-down 119 0 0\n", ":6:", "no end line"},
        {"bad position", head + "F 3 pointer-down 0 1e9x 3\nend 9 0000000000000001\n", ":5:", "bad numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("bad.replay", c.text);
        const CommandRun run = Game(folder, "data", "--replay " + Quoted(folder.Path() / "bad.replay"));
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE(run.err.find(std::string("bad.replay") + c.line), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    const CommandRun both = Game(folder, "data", "--replay x.replay --autoplay");
    EXPECT_EQ(both.exitCode, 2) << "a replay brings its own input: " << both.err;
}

} // namespace
