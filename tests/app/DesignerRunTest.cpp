// A designer's folder of one scene laid over the packed assets, run as the game: it is listed as
// the mount that serves the scene, and a scene whose model no mount holds fails the run with the
// line naming the model and every mount searched last.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

GameRun Demolition(const testing_support::TempFolder& folder, const std::string& args) {
    const auto out = folder.Path() / "out.log", err = folder.Path() / "err.log";
    const std::string command = std::string("\"") + DEMOLITION_EXE +
                                "\" --mute --log-level error --data-dir \"" +
                                (folder.Path() / "data").string() + "\" " + args + " > \"" + out.string() +
                                "\" 2> \"" + err.string() + "\"";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

TEST(DesignerRun, AFolderWithOneSceneIsLaidOverThePackedAssetsAndAMissingModelFailsTheRun) {
    testing_support::TempFolder folder;
    // The bomb level under a name of its own, its tower's model a file no mount holds.
    std::string scene = ReadText(fs::current_path() / "assets/scenes/BombLevel.json");
    const std::string model = "\"models/tower.vox\"";
    ASSERT_NE(scene.find(model), std::string::npos);
    scene.replace(scene.find(model), model.size(), "\"models/mine/none.vox\"");
    const fs::path mine = folder.Path() / "mine";
    fs::create_directories(mine / "scenes");
    std::ofstream(mine / "scenes/Mine.json") << scene;
    const std::string layer = "--assets " + mine.string();

    GameRun listed = Demolition(folder, layer + " " + layer + " --list-assets");
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("  1. " + mine.string() + "\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("scenes/Mine.json  [1]\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("scenes/BombLevel.json  [2]\n"), std::string::npos)
        << "the packed assets serve the rest";

    GameRun played = Demolition(folder, layer + " --no-render --scene Mine --frames 20");
    EXPECT_EQ(played.exitCode, 1) << played.err;
    const std::string last = played.err.substr(played.err.rfind('\n', played.err.size() - 2) + 1);
    EXPECT_NE(last.find("models/mine/none.vox"), std::string::npos) << played.err;
    EXPECT_NE(last.find("searched: " + mine.string() + ", then "), std::string::npos) << last;
}

} // namespace
