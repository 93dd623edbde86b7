// vox-upgrade: brings VOX files saved by older editors into the game. Such files hold their models
// but no scene graph (the game places none of them) and sometimes no palette (the game refuses
// them); the upgraded file places every model and carries a palette. One line per file; a file
// that cannot be read is reported and left as it is, and a write never leaves a torn file.
//
//   vox-upgrade old/*.vox                 # writes old/NAME.upgraded.vox beside each
//   vox-upgrade walk.vox --spread -o assets/models/walk.vox
//   vox-upgrade assets/models/*.vox --in-place
#include "engine/core/Printable.h"
#include "engine/storage/AtomicFile.h"
#include "tools/common/ToolMain.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/UnknownChunks.h"
#include "vox_format/VoxUpgrader.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// After parsing, files holds at least one entry, and output and inPlace are not both set, since
// the command line excludes the pair.
struct Options {
    std::vector<std::string> files;
    std::string output; ///< -o: a file for one input, a folder for one or more
    bool inPlace = false;
    Pelmaro::VoxUpgrader::Options upgrade;
};

// Only 1 is singular: "1 model", "0 models". The noun must form its plural with a plain "s".
std::string Count(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

fs::path OutputFor(const fs::path& input, const Options& options) {
    if (options.inPlace) return input;
    if (options.output.empty()) return input.parent_path() / (input.stem().string() + ".upgraded.vox");
    // With an error code, is_directory answers false for a path that doesn't exist instead of
    // throwing, so a single input can be written to a new file name.
    std::error_code error;
    if (options.files.size() > 1 || fs::is_directory(options.output, error))
        return fs::path(options.output) / input.filename();
    return options.output;
}

// Builds the part of the line after the file names, for example "1 model, 12 voxels; added a scene
// graph (every model at the origin) and the format's default palette; no other chunks to copy".
std::string WhatChanged(const Pelmaro::VoxUpgrader::Result& result, const Options& options) {
    const std::string layout =
        options.upgrade.spread ? "models side by side along x" : "every model at the origin";
    std::string text = Count(result.modelCount, "model") + ", " + Count(result.voxelCount, "voxel") + "; ";
    if (result.addedSceneGraph)
        text += "added a scene graph (" + layout + ")";
    else if (result.replacedSceneGraph)
        text += "replaced its scene graph (" + layout + ")";
    else
        text += "kept its scene graph";
    // After "added a scene graph" the verb carries over, so " and " is enough; after "replaced" or
    // "kept" the text needs its own "added".
    if (result.addedPalette)
        text += (result.addedSceneGraph ? " and " : ", added ") + std::string("the format's default palette");
    text += "; ";
    if (result.copiedChunks == 0) return text + "no other chunks to copy";
    return text + Count(result.copiedChunks, "other chunk") +
           (result.copiedChunks == 1 ? " copied as it is" : " copied as they are");
}

/// True when nobody may write `file` (its mode has no write bit): someone meant it to stay as it is,
/// even though the folder would let a rename replace it.
bool IsReadOnly(const fs::path& file) {
    std::error_code error;
    const fs::perms perms = fs::status(file, error).permissions();
    if (error) return false;
    return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
           fs::perms::none;
}

class Upgrade {
public:
    explicit Upgrade(const Options& options) : options(options) {}

    /// Upgrades one file and prints its line; false when it failed (the file is left as it is).
    bool File(const fs::path& input, const std::string& prefix) {
        const fs::path output = OutputFor(input, options);
        std::error_code error;
        const fs::path key = fs::weakly_canonical(output, error);
        if (auto earlier = outputs.find(key); earlier != outputs.end())
            return Fail(prefix, input,
                        "its output " + output.string() + " is already the output of " +
                            earlier->second.string());
        try {
            // Chunks the reader does not know (newer editors' META and the like) are dropped first.
            const Pelmaro::UnknownChunks::Result cleaned =
                Pelmaro::UnknownChunks::Drop(Pelmaro::Pelmaro::ReadBytes(input.string(), false));
            for (const std::string& id : cleaned.dropped)
                std::cout << prefix << input.string() << ": dropped chunk '" << engine::PrintableLine(id)
                          << "' (not a chunk the game reads)" << std::endl;
            Pelmaro::VoxUpgrader::Result result =
                Pelmaro::VoxUpgrader::Upgrade(cleaned.bytes, options.upgrade);
            if (!result.changed && !cleaned.dropped.empty()) {
                Pelmaro::Pelmaro::Read(cleaned.bytes); // what is written must read
                result.bytes = cleaned.bytes;
            } else if (!result.changed) {
                std::cout << prefix << input.string() << ": already has a scene graph and a palette ("
                          << Count(result.modelCount, "model") << ", " << Count(result.voxelCount, "voxel")
                          << "); left as it is, nothing written (--force rebuilds its scene graph)"
                          << std::endl;
                return true;
            }
            if (options.inPlace && !options.upgrade.force && IsReadOnly(input))
                return Fail(prefix, input, "it is read-only; --in-place replaces it only with --force");
            if (auto failure = engine::AtomicFile::Write(output, result.bytes))
                return Fail(prefix, input, "io: " + *failure);
            outputs.emplace(key, input);
            std::cout << prefix << input.string() << " -> " << output.string() << ": "
                      << (result.changed ? WhatChanged(result, options)
                                         : Count(cleaned.dropped.size(), "unknown chunk") + " dropped, " +
                                               "the rest copied as it is")
                      << std::endl;
            return true;
        } catch (const Pelmaro::Exceptions::VoxException& failure) {
            return Fail(prefix, input, std::string(failure.Kind()) + ": " + failure.Message());
        } catch (const std::exception& failure) {
            return Fail(prefix, input, std::string("internal: ") + failure.what());
        }
    }

private:
    static bool Fail(const std::string& prefix, const fs::path& input, const std::string& why) {
        const bool sentence = !why.empty() && (why.back() == '.' || why.back() == '!');
        std::error_code error;
        std::cerr << "vox-upgrade: " << prefix << input.string() << ": " << engine::PrintableLine(why);
        if (fs::exists(input, error)) std::cerr << (sentence ? " " : ". ") << "The file is left as it is.";
        std::cerr << std::endl;
        return false;
    }

    // A reference, so the options must outlive this object; main declares them first.
    const Options& options;
    std::map<fs::path, fs::path> outputs; ///< written so far, by output, to the input they came from
};

} // namespace

static int Main(int argc, char** argv) {
    Options options;
    CLI::App app{"Upgrades VOX files saved by older editors (models but no scene graph, or no RGBA\n"
                 "palette) into files the game builds: every model is kept with its voxels and colours,\n"
                 "a scene graph places each model once, the format's default palette is added when the\n"
                 "file has none, chunks the game does not know (META, ...) are dropped with one line each,\n"
                 "and every other chunk is copied as it is. Without -o or --in-place,\n"
                 "NAME.vox is written as NAME.upgraded.vox beside it."};
    app.add_option("FILES", options.files, "VOX files to upgrade")->required();
    auto* output = app.add_option("-o,--output", options.output,
                                  "output file (one input) or existing folder (any number)");
    app.add_flag("--in-place", options.inPlace, "replace each file with its upgrade")->excludes(output);
    app.add_flag("--spread", options.upgrade.spread,
                 "lay the models side by side along x, two cells apart (animation frames), instead of "
                 "all at the origin");
    app.add_flag("--force", options.upgrade.force,
                 "also upgrade files that have a scene graph, replacing it (their placements are lost); with "
                 "--in-place, also replace read-only files");
    if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;

    std::error_code error;
    if (options.files.size() > 1 && !options.output.empty() && !fs::is_directory(options.output, error)) {
        std::cerr << "vox-upgrade: -o " << options.output
                  << " is not a folder; with several files, -o names the folder they are written to\n";
        return 1;
    }

    Upgrade upgrade(options);
    bool allFine = true;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string prefix = options.files.size() > 1 ? "[" + std::to_string(i + 1) + "/" +
                                                                  std::to_string(options.files.size()) + "] "
                                                            : "";
        allFine &= upgrade.File(options.files[i], prefix);
    }
    return allFine ? 0 : 1;
}

int main(int argc, char** argv) {
    return tools::RunMain("vox-upgrade", [&] { return Main(argc, argv); });
}
