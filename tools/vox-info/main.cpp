// vox-info: prints what the VOX reader makes of a file: the chunk tree, the placed models and the
// palette, as text or as one line of JSON.
//
//   vox-info models/tower.vox --packed --json
#include "tools/vox-info/MeshSummary.h"
#include "tools/vox-info/VoxSummary.h"

#include "engine/assets/Assets.h"
#include "engine/core/Printable.h"
#include "engine/platform/Platform.h"
#include "tools/common/ToolMain.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/UnknownChunks.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

namespace {

struct Options {
    std::string file;
    bool packed = false;
    bool json = false;
    bool mesh = false;
    VoxInfo::MeshOptions meshOptions;
    std::string assets; ///< packed assets to mount; default bin/assets.zip beside the executable
};

std::filesystem::path DefaultAssets(const char* argv0) {
    return engine::platform::ExecutableFolder(argv0) / "assets.zip";
}

int Fail(const Options& options, const std::string& kind, const std::string& message) {
    if (options.json)
        std::cout << VoxInfo::ErrorJson(kind, message)
                         .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    else
        std::cerr << "vox-info: " << kind << ": " << engine::PrintableLine(message) << '\n';
    // A file without a palette places no model either; older editors saved such files.
    if (!options.json && message == Pelmaro::Pelmaro::NoPaletteMessage)
        std::cerr << "vox-info: vox-upgrade can convert it: it adds the format's default palette "
                     "(vox-upgrade FILE -o NEW.vox)\n";
    return 1;
}

/// After a refused file: names each chunk the reader does not know and how to bring the file in.
void HintUnknownChunks(const std::string& file) {
    try {
        const auto cleaned = Pelmaro::UnknownChunks::Drop(Pelmaro::Pelmaro::ReadBytes(file, false));
        for (const std::string& id : cleaned.dropped)
            std::cerr << "vox-info: chunk '" << engine::PrintableLine(id) << "' is not one the game reads\n";
        if (!cleaned.dropped.empty())
            std::cerr << "vox-info: vox-upgrade drops such chunks (vox-upgrade FILE -o NEW.vox)\n";
    } catch (const std::exception&) {
        // The error above already says why the file cannot be read.
    }
}

} // namespace

static int Main(int argc, char** argv) {
    Options options;
    CLI::App app{"Prints the chunk tree, the models and the palette of a VOX file."};
    app.add_option("FILE", options.file, "VOX file (a packed-asset path with --packed)")->required();
    app.add_flag("--packed", options.packed, "read FILE from the packed assets");
    app.add_option("--assets", options.assets, "packed assets to mount (folder or .zip)");
    app.add_flag("--json", options.json, "print one JSON object on one line");
    app.add_flag("--mesh", options.mesh, "mesh every model and add its counts and hash");
    app.add_option("--builder", options.meshOptions.builder, "mesh builder: safe (default), normal or fast")
        ->check(CLI::IsMember({"safe", "normal", "fast"}));
    app.add_flag("--parallel", options.meshOptions.parallel, "spread the mesher job over all workers");
    app.add_flag("--32bit", options.meshOptions.use32Bit, "build meshes with 32-bit indices");
    if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;

    // Per-model additions to the output go here (both the JSON object and the text lines).
    // A model that cannot be meshed is reported in its place and fails the run.
    VoxInfo::ModelExtension extend;
    bool meshFailed = false;
    if (options.mesh)
        extend = [&](const Pelmaro::Interfaces::IModel& model, nlohmann::ordered_json& out) {
            out["mesh"] = VoxInfo::MeshJson(model, options.meshOptions);
            meshFailed |= out["mesh"].contains("error");
        };

    try {
        if (options.packed)
            engine::Assets::Mount(options.assets.empty() ? DefaultAssets(argv[0]).string() : options.assets);
        auto file = Pelmaro::Pelmaro::Read(options.file, options.packed);
        if (options.json)
            std::cout << VoxInfo::FileJson(*file, extend)
                             .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                      << '\n';
        else
            std::cout << engine::PrintableLine(VoxInfo::TextReport(*file, options.file, extend));
        if (meshFailed) {
            if (!options.json) std::cerr << "vox-info: " << options.file << ": a model could not be meshed\n";
            return 1;
        }
        return 0;
    } catch (const Pelmaro::Exceptions::VoxException& error) {
        const int status = Fail(options, std::string(error.Kind()), error.Message());
        if (!options.json && !options.packed) HintUnknownChunks(options.file);
        return status;
    } catch (const engine::AssetError& error) {
        return Fail(options, "io", error.what());
    } catch (const std::exception& error) {
        return Fail(options, "internal", error.what());
    }
}

int main(int argc, char** argv) {
    return tools::RunMain("vox-info", [&] { return Main(argc, argv); });
}
