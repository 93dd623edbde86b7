// Feeds arbitrary text to the scene and prefab loader, with the game's components registered, as
// the game itself reads those files. A refused file (one logged error, nothing built) is the
// expected outcome for most inputs; a crash, a hang, a sanitizer report or an exception escaping
// the loader is a fault. A scene that loads must also load again from what the writer makes of it.
//
// Each input is read both as a scene and as a prefab file. Files go through a scratch asset folder,
// so the inputs take the same path a shipped file takes; the shipped scenes and prefabs are the
// seeds (see the README).
#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/scene/SceneSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Bench {
    fs::path root;
    std::unique_ptr<engine::World> world;

    Bench() {
        engine::Log::SetConsoleEnabled(false);
        root = fs::temp_directory_path() / ("scene-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "prefabs");
        // The shipped prefabs, so that scenes naming them resolve (run from the project root).
        std::error_code ec;
        if (fs::is_directory("assets/prefabs", ec))
            fs::copy("assets/prefabs", root / "prefabs",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        world = std::make_unique<engine::World>();
        demolition::RegisterComponents();
        engine::Assets::Mount(root.string());
    }
    ~Bench() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void Write(const fs::path& file, const char* data, std::size_t size) const {
        std::ofstream(root / file, std::ios::binary | std::ios::trunc)
            .write(data, static_cast<std::streamsize>(size));
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bench& bench = TheBench();
    const char* text = reinterpret_cast<const char*>(data);
    engine::SceneSerializer::ClearCache();
    bench.Write("prefabs/Fuzz.json", text, size);
    (void)engine::SceneSerializer::LoadPrefab("prefabs/Fuzz.json");

    bench.Write("scenes/Fuzz.json", text, size);
    auto built = engine::SceneSerializer::LoadScene("Fuzz");
    if (!built) return 0;
    // What the writer makes of a loaded scene must load again.
    const std::string saved = engine::SceneSerializer::Save(*built->scene);
    built.reset();
    bench.Write("scenes/Fuzz.json", saved.data(), saved.size());
    if (!engine::SceneSerializer::LoadScene("Fuzz")) {
        std::fprintf(stderr, "A loaded scene did not load again from its saved text:\n%s\n", saved.c_str());
        std::abort();
    }
    return 0;
}
