// Small hostile inputs cost little: each file below is read by vox-info or played by the game in a
// child process, whose peak resident memory (from wait4) stays under the case's bound, and which
// answers with one line naming the file's fault where the file is refused. Without the reader's,
// the fragment file's and the carving's budgets these runs took from 0.7 GB to 13 GB.
#include "tests/support/TestSupport.h"
#include "tests/vox_format/VoxFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vox_test;
namespace fs = std::filesystem;

struct ChildRun {
    int exitCode = -1;
    long peakKilobytes = 0; ///< ru_maxrss of the child alone
    std::string output;     ///< standard output and error together
};

/// Runs `args` as a child with its output in `logFile`, and reads its own peak memory.
ChildRun RunChild(const std::vector<std::string>& args, const fs::path& logFile) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.peakKilobytes = usage.ru_maxrss;
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// A model of `size` cells on each side, every cell filled when `full`, else one voxel.
Bytes Cube(int size, bool full) {
    Pelmaro::ByteWriter voxels;
    const int count = full ? size * size * size : 1;
    voxels.Int32(count);
    for (int i = 0; i < count; ++i)
        voxels.Byte(i % size).Byte(i / size % size).Byte(i / (size * size)).Byte(1);
    return File({Size(size, size, size), Chunk("XYZI", voxels.Take()), Trn(0, 1), Shp(1, {0}), Rgba()});
}

/// `placements` placements of one model of 30,000 voxels: 137 KB that asked for 2.3 GB.
Bytes PlacedOften(int placements) {
    std::vector<std::array<std::uint8_t, 4>> voxels;
    for (int i = 0; i < 30000; ++i)
        voxels.push_back({static_cast<std::uint8_t>(i % 32), static_cast<std::uint8_t>(i / 32 % 32),
                          static_cast<std::uint8_t>(i / 1024), 1});
    return File({Size(32, 32, 32), Xyzi(voxels), Trn(0, 1), Shp(1, std::vector<std::int32_t>(placements, 0)),
                 Rgba()});
}

/// `count` models of 256^3 cells holding one voxel each: 40 in 3 KB asked for 13 GB when built whole.
Bytes BigEmptyModels(int count) {
    std::vector<Bytes> chunks;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i) {
        chunks.push_back(Size(256, 256, 256));
        chunks.push_back(Xyzi({{0, 0, 0, 1}}));
        ids.push_back(i);
    }
    chunks.push_back(Trn(0, 1));
    chunks.push_back(Shp(1, ids));
    chunks.push_back(Rgba());
    return File(chunks);
}

std::string SingleCellFragments(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? ";" : "") + std::to_string(i);
    return text;
}

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& assets)> write; ///< writes models/h.vox (and its fragment file)
    std::string component;                             ///< the voxel object's extra fields in the scene
    bool withVoxInfo;                                  ///< also read the model with vox-info
    long boundMegabytes;                               ///< peak resident memory allowed
    const char* answer;                                ///< the line that refuses it, or "" when it is built
};

TEST(HostileInputMemory, SmallHostileFilesStayUnderTheirMemoryBoundsInTheToolAndTheGame) {
    const std::string prepared = R"(, "destructible": true, "destructionType": "PreCalculatedFragments")";
    const HostileCase cases[] = {
        {"one model placed 2,000 times",
         [](const fs::path& a) { WriteFile(a / "models/h.vox", PlacedOften(2000)); },
         R"(, "buildEntire": true)", true, 200,
         "more than the limit of 4194304 voxels for a file that stores 30000"},
        {"forty empty 256^3 models",
         [](const fs::path& a) { WriteFile(a / "models/h.vox", BigEmptyModels(40)); },
         R"(, "buildEntire": true)", true, 200, "more than the limit of 16777216 cells"},
        {"a shape list of 100,000 one-voxel models",
         [](const fs::path& a) {
             WriteFile(a / "models/h.vox", File({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 1),
                                                 Shp(1, std::vector<std::int32_t>(100000, 0)), Rgba()}));
         },
         R"(, "buildEntire": true)", true, 200, "places 100000 models, more than the limit of 4096"},
        {"an empty 256^3 model kept for resets (allowed)",
         [](const fs::path& a) { WriteFile(a / "models/h.vox", BigEmptyModels(1)); },
         R"(, "destructible": true, "destructionType": "FragmentationRemoval", "isResetable": true)", false,
         1024, ""},
        {"two empty 256^3 models kept for resets",
         [](const fs::path& a) { WriteFile(a / "models/h.vox", BigEmptyModels(2)); },
         R"(, "buildEntire": true, "destructible": true, "destructionType": "FragmentationRemoval", "isResetable": true)",
         false, 200, "more than the limit of 16777216 cells"},
        {"20 MB of ';' as a fragment file",
         [](const fs::path& a) {
             WriteFile(a / "models/h.vox", Cube(8, true));
             WriteText(a / "models/h_0.txt", std::string(20'000'000, ';'));
         },
         prepared, false, 200, "holds 20000001 entries, more than the 131072 a voxel object keeps"},
        {"100,000 single-cell fragments",
         [](const fs::path& a) {
             WriteFile(a / "models/h.vox", Cube(64, true));
             WriteText(a / "models/h_0.txt", SingleCellFragments(100000));
         },
         prepared, false, 300, "fragments a voxel object keeps"},
        {"a full 128^3 model carved at load",
         [](const fs::path& a) { WriteFile(a / "models/h.vox", Cube(128, true)); }, prepared, false, 600,
         "prepare its fragment file with vox-fragments"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder folder;
        const fs::path assets = folder.Path() / "assets";
        fs::create_directories(assets / "scenes");
        fs::copy_file(fs::path(DEMOLITION_SOURCE_ASSETS) / "project.json", assets / "project.json");
        c.write(assets);
        WriteText(
            assets / "scenes/Hostile.json",
            R"({"objects": [{"name": "H", "components": [{"type": "Trelvik::VoxelObject", "path": "models/h.vox")" +
                c.component + "}]}]}");

        if (c.withVoxInfo) {
            ChildRun info =
                RunChild({VOX_INFO_EXE, (assets / "models/h.vox").string()}, folder.Path() / "info.log");
            EXPECT_NE(info.exitCode, 0) << info.output;
            EXPECT_NE(info.output.find(c.answer), std::string::npos) << info.output;
            EXPECT_LT(info.peakKilobytes, c.boundMegabytes * 1024) << "vox-info";
        }
        ChildRun game = RunChild({DEMOLITION_EXE, "--no-render", "--mute", "--frames", "3", "--log-level",
                                  "warning", "--assets", assets.string(), "--data-dir",
                                  (folder.Path() / "data").string(), "--scene", "Hostile"},
                                 folder.Path() / "game.log");
        // A refused model leaves the level without its structure, which fails the run at its end; a
        // refused fragment file only costs the structure its prepared pieces.
        const bool structureLost = game.output.find("did not load") != std::string::npos;
        EXPECT_EQ(game.exitCode, structureLost ? 1 : 0) << game.output;
        EXPECT_LT(game.peakKilobytes, c.boundMegabytes * 1024) << "the game";
        if (*c.answer)
            EXPECT_NE(game.output.find(c.answer), std::string::npos) << game.output;
        else
            EXPECT_EQ(game.output.find("[error]"), std::string::npos) << game.output;
    }
}

} // namespace
