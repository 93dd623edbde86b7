// vox-fragments: prepares, for every model of a VOX file, the fragment file that a voxel object of the
// prepared-fragments style reads when it builds (tower.vox, model 0 → tower_0.txt). The file holds the
// partition the object would carve itself with the same radii from the shared random generator seeded
// with --seed right before that model; shipping the file saves the carving at load time.
//
//   vox-fragments assets/models/tower.vox --min 2 --max 5 --seed 7
//   vox-fragments assets/models/tower.vox --check      # are the files beside it still sound?
#include "tools/vox-fragments/FragmentCheck.h"

#include "engine/core/Printable.h"
#include "engine/core/Random.h"
#include "engine/platform/Platform.h"
#include "engine/storage/AtomicFile.h"
#include "tools/common/ToolMain.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Pelmaro.h"
#include "voxel/fragments/FragmentFile.h"
#include "voxel/fragments/FragmentPartition.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Filled once by Main from the command line and read-only afterwards. The initial values double as
// the defaults that the help shows for --min, --max and --seed.
struct Options {
    std::string model;
    float radiusMin = 2.0f;
    float radiusMax = 5.0f;
    std::uint32_t seed = 0;
    // Empty stands for the model's own folder; Main resolves it before either mode runs.
    std::string out;
    bool check = false;
};

/// Models this big show a progress line on a terminal.
constexpr std::int64_t progressCells = 1 << 16;

// The steady clock never jumps when the system time is adjusted, so a duration cannot come out
// negative.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// With the fixed flag set, precision counts digits after the point rather than significant digits:
// 0.0421 with 3 decimals gives "0.042".
std::string Fixed(double value, int decimals) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::string SizeText(const glm::ivec3& size) {
    return std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z);
}

// Blocks holds empty cells too, so this count can lie well below Blocks.Length().
std::int64_t ActiveCells(const Trelvik::VoxelData& grid) {
    return std::count_if(grid.Blocks.begin(), grid.Blocks.end(), [](const Trelvik::Voxel& v) { return v.active; });
}

/// "smallest 1, median 17, largest 33 cells" over the non-empty fragments.
std::string SizesText(const Trelvik::FragmentList& fragments) {
    // Sizes are copied out and sorted, which leaves the fragment order untouched; that order is
    // what goes into the file.
    std::vector<std::size_t> sizes;
    for (const auto& fragment : fragments)
        if (!fragment.empty()) sizes.push_back(fragment.size());
    // Without this exit, front() and back() below would read an empty vector.
    if (sizes.empty()) return "none";
    std::sort(sizes.begin(), sizes.end());
    // For an even count the median is the upper of the two middle values: sizes 1, 4, 9, 12 pick
    // index 2, so 9.
    return "smallest " + std::to_string(sizes.front()) + ", median " + std::to_string(sizes[sizes.size() / 2]) +
           ", largest " + std::to_string(sizes.back()) + " cells";
}

/// Writes all of `text` as `path`, atomically: a failed run never leaves half a file or a temporary.
void WriteFile(const fs::path& path, const std::string& text) {
    // Write reports failure as a returned text; turning it into an exception lets Main's handler
    // print it and end the run.
    if (std::optional<std::string> failure = engine::AtomicFile::Write(path, text))
        throw std::runtime_error(*failure);
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps line endings as they are on disk.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit on `text`, yet str() still returns an
    // empty string, so the caller sees empty content and no exception.
    text << file.rdbuf();
    return text.str();
}

/// The carving of one model, with a progress line on a terminal for big models.
Trelvik::FragmentPartition Carve(const Trelvik::VoxelData& grid, const Options& options, int modelIndex) {
    // Redirected error output gets no progress, as the carriage returns would clutter a log. In
    // that case, and for small grids, Compute receives an empty callback.
    const bool showProgress = engine::platform::ErrorStreamIsTerminal() && grid.Blocks.Length() >= progressCells;
    Trelvik::FragmentPartition::Progress progress;
    if (showProgress)
        progress = [&](std::int64_t assigned, std::int64_t total) {
            // The product is formed in 64 bits before dividing, so 30000 of 65536 cells gives 45
            // and big grids do not overflow. A total of zero counts as finished.
            const int percent = total > 0 ? static_cast<int>(100 * assigned / total) : 100;
            std::fprintf(stderr, "\r  model %d: %3d%% of %lld cells", modelIndex, percent, static_cast<long long>(total));
            std::fflush(stderr);
        };
    // Seeding belongs here, directly before Compute and once per model. Seeded once per run
    // instead, a model's fragments would depend on how many random numbers the earlier models used
    // up.
    engine::Random::InitState(options.seed);
    auto partition = Trelvik::FragmentPartition::Compute(grid, options.radiusMin, options.radiusMax, progress);
    // Returns to the line start and erases the progress text, so the result line does not land on
    // top of it.
    if (showProgress) std::fprintf(stderr, "\r\033[K");
    return partition;
}

// Converts, carves and writes one model at a time. A model that hits the fragment limit is
// reported and the loop goes on, while an exception leaves for Main and ends the run, with the
// files of earlier models already in place.
int Write(const Pelmaro::Interfaces::IVoxFile& file, const Options& options, const fs::path& outDir) {
    const auto started = Clock::now();
    // Only the file name is passed to PathFor, so that the target folder is decided by outDir
    // alone.
    const std::string name = fs::path(options.model).filename().string();
    int failures = 0, written = 0;
    std::int64_t fragmentsInAll = 0;
    for (std::size_t i = 0; i < file.Models().size(); ++i) {
        const auto modelStarted = Clock::now();
        const int index = static_cast<int>(i);
        Trelvik::VoxelData grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file.Models()[i]);
        auto partition = Carve(grid, options, index);
        const std::string label = name + " model " + std::to_string(index) + " (" + SizeText(grid.Size) + ", " +
                                  std::to_string(ActiveCells(grid)) + " active cells)";
        // This has to come before WriteFile: the skipped model adds nothing to the totals, and a
        // file already at its target stays untouched.
        if (partition.countLimitReached) {
            std::cerr << "vox-fragments: " << label << ": the carving made as many fragments as the grid has cells ("
                      << grid.Blocks.Length()
                      << "), so the game would prepare none; no file written. Use a larger --max.\n";
            ++failures;
            continue;
        }
        const fs::path target = outDir / Trelvik::FragmentFile::PathFor(name, index);
        WriteFile(target, Trelvik::FragmentFile::Format(partition.fragments));
        ++written;
        // Counts every list entry, even an empty one, whereas SizesText leaves empty fragments
        // out.
        fragmentsInAll += static_cast<std::int64_t>(partition.fragments.size());
        std::cout << label << ": " << partition.fragments.size() << " fragments (" << SizesText(partition.fragments)
                  << ") -> " << target.string() << " in " << Fixed(Seconds(modelStarted), 3) << " s\n";
    }
    std::cout << written << (written == 1 ? " file, " : " files, ") << fragmentsInAll << " fragments in "
              << Fixed(Seconds(started), 3) << " s\n";
    return failures ? 1 : 0;
}

// Goes through the models in the same order and with the same target paths as Write, but changes
// nothing on disk. Each missing, unparsable or failing file counts as one failure and the next
// model is still checked.
int Check(const Pelmaro::Interfaces::IVoxFile& file, const Options& options, const fs::path& outDir) {
    const std::string name = fs::path(options.model).filename().string();
    int failures = 0;
    for (std::size_t i = 0; i < file.Models().size(); ++i) {
        const int index = static_cast<int>(i);
        const fs::path target = outDir / Trelvik::FragmentFile::PathFor(name, index);
        // Tested before the grid is built, so a missing file costs no conversion and gets its own
        // wording.
        if (!fs::exists(target)) {
            std::cout << target.string() << ": missing\n";
            ++failures;
            continue;
        }
        Trelvik::VoxelData grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*file.Models()[i]);
        Trelvik::FragmentList fragments;
        try {
            // Only FragmentFileError is handled here, which keeps one malformed file from stopping
            // the others. Any other exception goes to Main and ends the whole check.
            fragments = Trelvik::FragmentFile::Parse(ReadFile(target), grid.Blocks.Length(), target.string());
        } catch (const Trelvik::FragmentFileError& error) {
            std::cout << target.string() << ": FAILED: " << error.what() << "\n";
            ++failures;
            continue;
        }
        auto check = VoxFragments::FragmentCheck::Run(fragments, grid);
        std::cout << target.string() << ": " << (check.Passed() ? "ok" : "FAILED") << ": " << check.fragments
                  << " fragments name " << check.coveredCells << " cells inside the grid; " << check.sharedCells
                  << " in two fragments, " << check.uncoveredCells << " active cells in none\n";
        for (const auto& problem : check.problems) std::cout << "  " << problem << "\n";
        // Printed as a note beside the verdict; the failure count follows Passed() alone.
        if (check.emptyCells > 0)
            std::cout << "  note: " << check.emptyCells
                      << " named cells are empty in the model (was the model changed after the file was made?)\n";
        if (!check.Passed()) ++failures;
    }
    return failures ? 1 : 0;
}

} // namespace

static int Main(int argc, char** argv) {
    Options options;
    CLI::App app{"Writes the fragment file of every model of a VOX file (MODEL_N.txt: fragments joined with ';', "
                 "cell indices with ','), carved into random spheres exactly as the game carves a model that has "
                 "no such file: the generator is seeded with --seed before each model. --check verifies existing "
                 "files instead."};
    app.add_option("MODEL", options.model, "VOX file on disk")->required()->check(CLI::ExistingFile);
    app.add_option("--min", options.radiusMin, "smallest sphere radius, in cells (the game's fragSphereRadiusMin)")
        ->capture_default_str()
        ->check(CLI::Range(0.0f, 1e6f));
    app.add_option("--max", options.radiusMax, "largest sphere radius, in cells (the game's fragSphereRadiusMax)")
        ->capture_default_str()
        ->check(CLI::Range(0.0f, 1e6f));
    app.add_option("--seed", options.seed, "seed of the shared random generator")->capture_default_str();
    app.add_option("--out", options.out, "folder of the fragment files (default: the model's folder)");
    app.add_flag("--check", options.check,
                 "read the existing files and report whether they are disjoint, cover every active cell and "
                 "stay inside the grid (exit 1 otherwise)");
    // A value here means the run is already settled, and it becomes the exit status.
    if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;
    // Must precede the order test below: comparisons with NaN are false, so a NaN radius would
    // slip through it.
    if (!std::isfinite(options.radiusMin) || !std::isfinite(options.radiusMax)) {
        std::cerr << "vox-fragments: --min " << options.radiusMin << " and --max " << options.radiusMax
                  << " must both be finite numbers\n";
        return tools::kUsageError;
    }
    // Equal radii are accepted.
    if (options.radiusMax < options.radiusMin) {
        std::cerr << "vox-fragments: --max " << options.radiusMax << " is below --min " << options.radiusMin << "\n";
        return 2;
    }

    // For a bare name such as tower.vox the parent path is empty, and joining a file name to it
    // yields a path in the working directory.
    const fs::path outDir = options.out.empty() ? fs::path(options.model).parent_path() : fs::path(options.out);
    try {
        // An empty path is skipped because it names no folder to create. Check mode creates
        // nothing, so a wrong --out shows up as missing files.
        if (!options.check && !outDir.empty()) fs::create_directories(outDir);
        auto file = Pelmaro::Pelmaro::Read(options.model, false);
        if (file->Models().empty()) {
            std::cerr << "vox-fragments: " << options.model << " places no model; nothing to do\n";
            return 1;
        }
        return options.check ? Check(*file, options, outDir) : Write(*file, options, outDir);
    } catch (const Pelmaro::Exceptions::VoxException& error) {
        std::cerr << "vox-fragments: " << options.model << ": " << error.Kind() << ": "
                  << engine::PrintableLine(error.Message()) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "vox-fragments: " << error.what() << "\n";
    }
    // Both handlers fall through to here, so an exception gives the same status as a failed model.
    return 1;
}

int main(int argc, char** argv) {
    return tools::RunMain("vox-fragments", [&] { return Main(argc, argv); });
}
