/*
 * Encodes an RGBA picture as PNG in memory and only then writes it to disk, so an encoding failure
 * never touches the file at the path. Rows are turned top-first beforehand when needed, and each
 * failure is logged and returned as false.
 */
#include "engine/render/PngWriter.h"

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace engine {

namespace {

// Encoder callback: adds each chunk to the vector passed as context, so it works however many
// chunks arrive.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

/// Writes the whole of `bytes` as `path`, atomically: a full disk leaves the old picture (or none),
/// never a torn one, and a device in the path's place is left alone. Returns why it failed, or an
/// empty string.
std::string WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return AtomicFile::Write(path, bytes).value_or(std::string());
}

} // namespace

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba,
              bool bottomUp) {
    // Widening before multiplying keeps the byte count from overflowing int. A larger buffer is
    // accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        Log::Error("Screenshot " + path + " not written: no picture");
        return false;
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // The error code keeps this from throwing; its value is not checked, and a folder that is
    // still absent shows up when the file is written.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped;
    const std::uint8_t* rows = rgba.data();
    if (bottomUp) {
        flipped.resize(stride * static_cast<std::size_t>(height));
        // With height 3, output row 0 comes from input row 2. The copy leaves the caller's buffer
        // unchanged.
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
