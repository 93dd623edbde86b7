/*
 * Decodes a picture file through stb_image into a Picture, always as four channels, and leaves the
 * Picture untouched on failure.
 */
#include "engine/render/PngReader.h"

#include "engine/core/Log.h"

#include <stb/stb_image.h>

#include <cstring>
#include <memory>

namespace engine {

bool ReadPng(const std::string& path, Picture& picture) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                     stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        Log::Error("Cannot read picture " + path + ": " + (reason ? reason : "unknown error"));
        return false;
    }
    picture.width = width;
    picture.height = height;
    // The size uses 4, not `channels`, which reports the file's own count; the cast makes the
    // product std::size_t.
    picture.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return true;
}

} // namespace engine
