// vox-gen: writes the game's level models as VOX files, from code, with our VOX writer.
// The output is deterministic: the same build writes the same bytes.
//
//   build/bin/vox-gen assets/models        # tower.vox, house.vox, bridge.vox, wall.vox
#include "tools/common/ToolMain.h"
#include "tools/vox-gen/LevelModels.h"
#include "vox_format/Exceptions/VoxException.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

static int Main(int argc, char** argv) {
    CLI::App app{"Writes the level models (tower, house, bridge, wall) as VOX files."};
    std::string outDir = "assets/models";
    app.add_option("folder", outDir, "Output folder (created when missing)");
    if (auto done = tools::ParseCommandLine(app, argc, argv)) return *done;

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::cerr << "vox-gen: cannot create " << outDir << ": " << ec.message() << "\n";
        return 1;
    }
    const auto models = levelmodels::AllModels();
    int index = 0;
    for (const auto& model : models) {
        auto path = std::filesystem::path(outDir) / (model.name + ".vox");
        try {
            model.writer.Save(path);
        } catch (const std::exception& e) {
            std::cerr << "vox-gen: " << e.what() << "\n";
            return 1;
        }
        ++index;
        std::cout << "[" << index << "/" << models.size() << "] " << path.string() << ": " << model.voxelCount
                  << " voxels, " << model.size.x << "x" << model.size.y << "x" << model.size.z << "\n";
    }
    return 0;
}

int main(int argc, char** argv) {
    return tools::RunMain("vox-gen", [&] { return Main(argc, argv); });
}
