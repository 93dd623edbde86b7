// level-gen: writes the twelve level models of the game as VOX files, from code, with our VOX
// writer, and the fragment files of the levels that release prepared fragments. Fixed seeds: the
// same build writes the same bytes.
//
//   build/bin/level-gen --out build/levels                 # Level01.vox .. Level12.vox, LevelNN_i.txt
//   build/bin/level-gen --out /tmp/levels --level 12       # only the last one
//   build/bin/level-gen --list                             # the level table, nothing written
//   build/bin/level-gen --scenes assets                    # the level scenes and the menu's level list
//   build/bin/level-gen --model knight.vox --out my-level  # a level of your own model
#include "engine/storage/AtomicFile.h"
#include "tools/common/ToolMain.h"
#include "tools/level-gen/LevelFragments.h"
#include "tools/level-gen/LevelScenes.h"
#include "tools/level-gen/LevelTable.h"
#include "tools/level-gen/ModelLevel.h"
#include "vox_format/Exceptions/VoxException.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Builds the goal text that both the printed table and the per-level report line show, so the two
// agree. snprintf cuts text that would overrun the buffer instead of writing past it, and the
// returned string owns its characters. Callers may pass its c_str() straight to printf, because
// the temporary lives until the end of that call.
std::string GoalText(const levelgen::LevelDescription& level) {
    const levelgen::GoalBox box = levelgen::GoalZoneBox(level);
    char text[96];
    std::snprintf(text, sizeof(text), "goal %s [%d,%d,%d]-[%d,%d,%d]", levelgen::GoalSideName(level.goal.side),
                  box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
    return text;
}

// Prints one line per level, then one line per piece where that tells more. The pieces come from
// building each level's whole model in memory, so listing does the building work of a real run but
// saves nothing.
void PrintTable() {
    // Column widths here must match the row format below. The style column is 24 wide because a
    // row fills it with a one-digit type number, a space and a name padded to 22.
    std::printf("%-3s %-15s %-12s %-24s %5s  %s\n", "#", "name", "size", "style", "bombs", "goal zone (model cells)");
    for (const auto& level : levelgen::Levels()) {
        char size[24];
        std::snprintf(size, sizeof(size), "%dx%dx%d", level.size.x, level.size.y, level.size.z);
        // No newline yet: the fragment radii may still be appended, and the printf after them ends
        // the row.
        std::printf("%-3d %-15s %-12s %d %-22s %5d  %s", level.number, level.name, size, level.destructionType,
                    levelgen::DestructionTypeName(level.destructionType), level.bombs, GoalText(level).c_str());
        if (levelgen::UsesPreparedFragments(level))
            std::printf(", fragments r %.1f..%.1f", level.fragRadiusMin, level.fragRadiusMax);
        std::printf("\n");
        // Levels of several pieces: model i of the file is piece i, standing at its lowest corner.
        const levelgen::LevelModel model = levelgen::BuildLevelModel(level);
        // A level that is one fixed piece gets no piece lines, since its row already says
        // everything. One loose piece is still listed, because that it stands loose shows nowhere
        // else in the table.
        if (model.parts.size() < 2 && !model.parts[0].loose) continue;
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            const auto& part = model.parts[i];
            std::printf("      model %zu %-12s %s at [%d,%d,%d] size %dx%dx%d\n", i, part.name.c_str(),
                        part.loose ? "loose" : "fixed", part.lo.x, part.lo.y, part.lo.z, part.size.x, part.size.y,
                        part.size.z);
        }
    }
}

// Reads the file's exact bytes into `text`. False means it could not be opened, and `text` is then
// left as it was. An empty file still counts as read and gives an empty string. Binary mode
// matters to WriteScenes, which compares the result with generated text: translated line ends
// would hide a real difference.
bool ReadWhole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

/// Writes the level scenes, their ground materials and the menu's level list into the asset
/// folder `assets`, from its BombLevel template and MainMenu scene. Files already equal are left alone.
int WriteScenes(const fs::path& assets) {
    std::string templateText, menuText;
    // The pairs hold pointers, so the loop fills the two strings declared above. The first
    // unreadable file ends the run, before anything has been written.
    for (auto [name, text] : {std::pair{"scenes/BombLevel.json", &templateText}, {"scenes/MainMenu.json", &menuText}})
        if (!ReadWhole(assets / name, *text)) {
            std::cerr << "level-gen: cannot read " << (assets / name).string() << " (--scenes names the asset folder)\n";
            return 1;
        }
    std::vector<levelgen::AssetFile> files;
    try {
        // All texts are made in memory before the disk is touched, so an exception here leaves the
        // asset folder as it was.
        files = levelgen::LevelSceneFiles(templateText, menuText);
    } catch (const std::exception& e) {
        std::cerr << "level-gen: " << e.what() << "\n";
        return 1;
    }
    // The scenes and the level list name one another: they are written together, so a failed run
    // (a full disk) leaves every old file rather than half the levels rewritten.
    std::vector<engine::AtomicFile::Content> changes;
    // Goes by reference for a reason: the span stored below only views file.text, and it must view
    // the string held in `files`, which lives until the function returns, not a loop copy that
    // dies with each pass.
    for (const auto& file : files) {
        const fs::path path = assets / file.path;
        std::string old;
        // A missing file fails the read and so falls through to be written, just like one whose
        // text differs.
        if (ReadWhole(path, old) && old == file.text) continue;
        std::error_code ec;
        // Taking an error_code keeps a failure from throwing. Folders are made ahead of the joint
        // write, so they can remain even when that write fails.
        fs::create_directories(path.parent_path(), ec);
        changes.push_back(
            {path, std::span(reinterpret_cast<const std::uint8_t*>(file.text.data()), file.text.size())});
    }
    // A result that tests true carries the failure message. The call is also made with an empty
    // list, when every file on disk already matched.
    if (auto failure = engine::AtomicFile::WriteTogether(changes)) {
        std::cerr << "level-gen: " << *failure << "; no scene file was changed\n";
        return 1;
    }
    // Reached only after the joint write succeeded, so no file is reported as written in a failed
    // run.
    for (const auto& change : changes) std::printf("wrote %s\n", change.file.string().c_str());
    const std::size_t changed = changes.size();
    std::printf("level-gen: %zu scene files in %s, %zu changed\n", files.size(), assets.string().c_str(),
                changed);
    return 0;
}

/// --model: a level of the designer's own model, from the template scene.
int WriteModelLevel(const levelgen::ModelLevelOptions& options, const fs::path& templatePath) {
    std::string templateText;
    if (!ReadWhole(templatePath, templateText)) {
        std::cerr << "level-gen: cannot read the level template " << templatePath.string()
                  << " (--template names the BombLevel scene to make levels from)\n";
        return 1;
    }
    // Handlers are tried in order, so the VoxException one stands first: it prints the error's
    // kind along with its message, which the general handler cannot.
    try {
        for (const std::string& line : levelgen::MakeModelLevel(options, templateText))
            std::cout << line << "\n";
    } catch (const Pelmaro::Exceptions::VoxException& e) {
        std::cerr << "level-gen: " << options.model.string() << ": " << e.Kind() << ": " << e.Message()
                  << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "level-gen: " << options.model.string() << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Parses the options, then runs exactly one mode, the first that applies: --model, --list,
// --scenes, and otherwise writing the levels. Options of a later mode are ignored, so --list with
// --scenes only prints the table. Returns 0 on success, 1 when the work failed and 2 when --out is
// missing, unless parsing itself ended the run with its own code.
static int Main(int argc, char** argv) {
    CLI::App app{"Writes the level models of Voxel Demolition as VOX files (Level01.vox .. Level12.vox; a level "
                 "of loose pieces holds one model per piece) and, for the levels that release prepared "
                 "fragments, their fragment files beside them (LevelNN_<model>.txt). Deterministic: the same "
                 "build writes the same bytes."};
    std::string outDir;
    // 0 stands for all levels. The range check below rejects a typed 0, so it can only mean that
    // the option was not given.
    int only = 0;
    bool list = false;
    bool noFragments = false;
    std::string scenesDir;
    // The option pointer is kept so that the code below can ask whether --out was given at all. It
    // is not marked as required, since --list and --scenes work without it.
    auto* outOption = app.add_option("--out", outDir, "Output folder, created when missing");
    app.add_option("--level", only, "Write only this level (1..12)")->check(CLI::Range(1, 12));
    app.add_flag("--list", list,
                 "Print the level table (style, bombs, goal zone, the pieces of levels that stand loose "
                 "pieces) and write nothing");
    app.add_flag("--no-fragments", noFragments, "Write the models only, no fragment files");
    app.add_option("--scenes", scenesDir,
                   "Write the level scenes (scenes/Level01.json ..), their ground materials and the level list "
                   "of scenes/MainMenu.json into this asset folder, from its scenes/BombLevel.json; no models");
    // A level of the designer's own model.
    levelgen::ModelLevelOptions model;
    std::string modelFile, templateFile = DEMOLITION_LEVEL_TEMPLATE;
    // Plain flags rather than direct writes to model.loose: the field is assigned only when one of
    // them was given, and otherwise keeps its initial state, so that the default can depend on the
    // style.
    bool loose = false, fixed = false;
    auto* modelOption =
        app.add_option("--model", modelFile,
                       "Make a level of this VOX file: writes OUT/models/NAME.vox and "
                       "OUT/scenes/NAME.json (play it with demolition --assets OUT --scene NAME)")
            ->check(CLI::ExistingFile);
    // needs() makes this option a command line error without --model, as it does for the other
    // options of that mode.
    app.add_option("--style", model.style, "With --model: removal, cubes, grow or prepared (default removal)")
        ->needs(modelOption);
    app.add_option("--bombs", model.bombs, "With --model: bombs the player gets, 1..99 (default: by size)")
        ->check(CLI::Range(1, 99))
        ->needs(modelOption);
    app.add_option(
           "--zone", model.zone,
           "With --model: the goal zone's side, left, right, front, back or auto (the side the pieces "
           "fly to; default)")
        ->needs(modelOption);
    auto* looseFlag = app.add_flag("--loose", loose,
                                   "With --model: the structure stands loose (a body of its own; "
                                   "default for removal and cubes)")
                          ->needs(modelOption);
    // excludes() rejects --loose together with --fixed, so at most one of the two assignments to
    // model.loose further down can run.
    app.add_flag("--fixed", fixed, "With --model: the structure stands fixed (default for grow and prepared)")
        ->needs(modelOption)
        ->excludes(looseFlag);
    app.add_option("--name", model.name, "With --model: the level's name (default: the model file's stem)")
        ->needs(modelOption);
    app.add_option("--template", templateFile, "With --model: the scene levels are made from")
        ->capture_default_str()
        ->needs(modelOption);
    // A value here means that the run ends now, with that value as the exit code; without one, the
    // options are filled in and the modes below may read them.
    if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;
    if (*modelOption) {
        if (!*outOption) {
            std::cerr << "level-gen: --model needs --out FOLDER (the asset folder the level is written to)\n";
            return 2;
        }
        model.model = modelFile;
        model.out = outDir;
        if (loose) model.loose = true;
        if (fixed) model.loose = false;
        return WriteModelLevel(model, templateFile);
    }
    if (list) {
        PrintTable();
        return 0;
    }
    // Tests the text, not whether the option was given: an empty folder name falls through to the
    // level writer, which then asks for --out.
    if (!scenesDir.empty()) return WriteScenes(scenesDir);
    if (!*outOption) {
        std::cerr << "level-gen: --out FOLDER is required (where the level models go); see --help\n";
        return 2;
    }

    std::error_code ec;
    fs::create_directories(outDir, ec);
    // An existing folder is no error for create_directories. The second test runs only when `ec`
    // is clear, which is why the message can choose between the system's text and the plain one.
    if (ec || !fs::is_directory(outDir)) {
        std::cerr << "level-gen: cannot use " << outDir << " as the output folder: "
                  << (ec ? ec.message() : "it is not a folder") << "\n";
        return 1;
    }
    const auto levels = levelgen::Levels();
    long totalVoxels = 0, totalBytes = 0, totalFragmentFiles = 0;
    int written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& level : levels) {
        if (only && level.number != only) continue;
        const auto path = fs::path(outDir) / (levelgen::LevelStem(level) + ".vox");
        levelgen::LevelModel model = levelgen::BuildLevelModel(level);
        std::string fragments;
        // Any failure stops the whole run with 1: the levels before this one stay on disk and the
        // later ones are not attempted.
        try {
            model.canvas.ToWriter(model.palette, level.name).Save(path);
            if (levelgen::UsesPreparedFragments(level) && !noFragments) {
                std::size_t count = 0, largest = 0;
                auto files = levelgen::WriteFragmentFiles(level, path);
                // Sums the fragments but keeps the maximum of the sizes: two files with 10 and 14
                // fragments, largest 300 and 250 cells, report 24 fragments, largest 300.
                for (const auto& file : files) count += file.fragments, largest = std::max(largest, file.largest);
                totalFragmentFiles += static_cast<long>(files.size());
                fragments = ", " + std::to_string(count) + " fragments (largest " + std::to_string(largest) +
                            " cells) in " + std::to_string(files.size()) + " file" + (files.size() == 1 ? "" : "s");
            }
        } catch (const Pelmaro::Exceptions::VoxException& e) {
            std::cerr << "level-gen: " << path.string() << ": " << e.Kind() << ": " << e.Message() << "\n";
            return 1;
        } catch (const std::exception& e) {
            std::cerr << "level-gen: " << path.string() << ": " << e.what() << "\n";
            return 1;
        }
        const long bytes = static_cast<long>(fs::file_size(path, ec));
        const int voxels = model.canvas.Count();
        // Hides the --loose flag of the same name inside this loop. Each part's bool adds 0 or 1,
        // so the sum is the number of loose parts.
        int loose = 0;
        for (const auto& part : model.parts) loose += part.loose;
        totalVoxels += voxels;
        totalBytes += bytes;
        ++written;
        // The bracket shows the level's own number over the size of the whole table, not a running
        // count, so with --level the second number stays the same.
        std::printf("[%2d/%zu] %-15s %3dx%3dx%3d %7d voxels %3d colours %2zu part%s (%d loose) %7.1f KB  style %d, %d "
                    "bombs, %s%s -> %s\n",
                    level.number, levels.size(), level.name, level.size.x, level.size.y, level.size.z, voxels,
                    model.palette.ColourCount(), model.parts.size(), model.parts.size() == 1 ? " " : "s", loose,
                    bytes / 1024.0, level.destructionType, level.bombs, GoalText(level).c_str(), fragments.c_str(),
                    path.string().c_str());
        // Shows each level as soon as it is done, even when the output goes to a pipe and would
        // otherwise be held back.
        std::fflush(stdout);
    }
    // The time goes only into the printed summary, not into a file, so it does not disturb the
    // promise of equal bytes.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("level-gen: %d level model%s, %ld voxels, %.1f KB, %ld fragment file%s in %s (%.2f s)\n", written,
                written == 1 ? "" : "s", totalVoxels, totalBytes / 1024.0, totalFragmentFiles,
                totalFragmentFiles == 1 ? "" : "s", outDir.c_str(), seconds);
    return 0;
}

int main(int argc, char** argv) {
    return tools::RunMain("level-gen", [&] { return Main(argc, argv); });
}
