#include "engine/render/PngWriter.h"

#include "engine/core/Log.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace engine {

namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

/// Writes the whole of `bytes` to `path`; every write and the close are checked (a full disk
/// often shows only at the close). Returns why it failed, or an empty string.
std::string WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::strerror(errno);
    std::string why;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        why = std::strerror(errno);
    if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
    if (!why.empty()) {
        // A torn picture is worse than none; a device in the path's place is left alone.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    }
    return why;
}

} // namespace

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
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(Append, &png, width, height, 4, rows, static_cast<int>(stride)) ||
        png.empty()) {
        Log::Error("Screenshot " + path + " could not be written: the picture could not be encoded");
        return false;
    }
    if (std::string why = WriteFile(path, png); !why.empty()) {
        Log::Error("Screenshot " + path + " could not be written: " + why);
        return false;
    }
    return true;
}

} // namespace engine
