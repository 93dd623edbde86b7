// sprite-gen: draws the game's UI sprites into a folder (default assets/textures): the charge ring's
// fill (a thick white band, tinted and filled radially by the game) and its outline (two thin
// circles around that band). White on transparent, antialiased; same files on every run.
//
//   sprite-gen                   # writes assets/textures/*.png
//   sprite-gen /tmp/textures     # somewhere else
#include "engine/render/PngWriter.h"
#include "tools/common/ToolMain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Size = 128;

/// Coverage of a band between radii `inner` and `outer` (in pixels from the centre) at distance d,
/// with a one-pixel soft edge.
float Band(float d, float inner, float outer) {
    return std::clamp(std::min(d - inner, outer - d) + 0.5f, 0.0f, 1.0f);
}

std::vector<std::uint8_t> Draw(const std::function<float(float)>& coverage) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(Size * Size * 4));
    const float centre = (Size - 1) * 0.5f;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float d = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            auto* p = &rgba[static_cast<std::size_t>((y * Size + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(255.0f * coverage(d)));
        }
    return rgba;
}

} // namespace

static int Main(int argc, char** argv) {
    const bool help = argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help");
    const bool misused = argc > 2 || (argc == 2 && !help && argv[1][0] == '-');
    if (help || misused) {
        std::fprintf(misused ? stderr : stdout,
                     "usage: sprite-gen [output-folder]   (default: assets/textures)\n");
        return misused ? tools::kUsageError : 0;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : "assets/textures";
    const float outer = Size * 0.5f - 2.0f;
    struct Sprite {
        const char* name;
        std::function<float(float)> coverage;
    };
    const std::vector<Sprite> sprites = {
        {"ring_fill", [&](float d) { return Band(d, outer * 0.62f, outer * 0.94f); }},
        {"ring_outline",
         [&](float d) { return std::max(Band(d, outer * 0.94f, outer), Band(d, outer * 0.56f, outer * 0.62f)); }},
    };
    int index = 0;
    for (const Sprite& sprite : sprites) {
        const auto path = folder / (std::string(sprite.name) + ".png");
        if (!engine::WritePng(path.string(), Size, Size, Draw(sprite.coverage), false)) {
            std::fprintf(stderr, "sprite-gen: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("[%d/%zu] %s\n", ++index, sprites.size(), path.string().c_str());
    }
    return 0;
}

int main(int argc, char** argv) {
    return tools::RunMain("sprite-gen", [&] { return Main(argc, argv); });
}
