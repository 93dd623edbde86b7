#include "engine/render/PngWriter.h"

#include "engine/core/Log.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace engine {

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba,
              bool bottomUp) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        Log::Error("Screenshot " + path + " not written: no picture");
        return false;
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped;
    const std::uint8_t* rows = rgba.data();
    if (bottomUp) {
        flipped.resize(stride * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::copy_n(rgba.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                        flipped.data() + static_cast<std::size_t>(y) * stride);
        rows = flipped.data();
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rows, static_cast<int>(stride))) {
        Log::Error("Screenshot " + path + " could not be written");
        return false;
    }
    return true;
}

} // namespace engine
