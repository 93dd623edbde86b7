/*
 * Creates RGBA pictures in memory and loads them from asset files through a cache keyed by path. A
 * successful Load is stored there, so later calls with that path share one object, and an edit to
 * it shows for every holder. Failures are not stored, so the next call tries again.
 */
#include "engine/render/Texture.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <map>
#include <string>

namespace engine {

namespace {
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}
} // namespace

// Sizes below 1 become 1, so there is at least one pixel. The buffer is sized from the clamped
// members, which are declared before it and therefore set first.
Texture::Texture(int width, int height)
    : pixelWidth(std::max(width, 1)), pixelHeight(std::max(height, 1)),
      pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight * 4, 255) {}

void Texture::SetPixel(int x, int y, std::array<std::uint8_t, 4> rgba) {
    if (x < 0 || y < 0 || x >= pixelWidth || y >= pixelHeight) return;
    std::copy(rgba.begin(), rgba.end(), pixels.begin() + (static_cast<std::size_t>(y) * pixelWidth + x) * 4);
    MarkChanged();
}

std::shared_ptr<Texture> Texture::Load(std::string_view assetPath) {
    auto& cache = Cache();
    if (auto it = cache.find(assetPath); it != cache.end()) return it->second;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = Assets::ReadBytes(assetPath);
    } catch (const std::exception& e) {
        Log::Error("Texture " + std::string(assetPath) + " could not be read: " + e.what());
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb_image expand any channel count to RGBA, which the copy below relies
    // on.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("Texture " + std::string(assetPath) + " could not be decoded: " + stbi_failure_reason());
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(w, h);
    std::copy(data, data + static_cast<std::size_t>(w) * h * 4, texture->pixels.begin());
    stbi_image_free(data);
    texture->SetName(std::string(assetPath));
    cache.emplace(std::string(assetPath), texture);
    return texture;
}

void Texture::ClearCache() {
    // Textures still held elsewhere live on, but the next Load of their path makes a separate
    // object.
    Cache().clear();
}

} // namespace engine
