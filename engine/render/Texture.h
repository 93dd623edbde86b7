#pragma once
// An RGBA8 picture on the CPU side. The renderer uploads it whenever Version() has moved, so font
// atlases can grow and sprites can be edited without the caller touching the GPU.
//
//   auto ring = engine::Texture::Load("textures/ring.png");   // cached; null (error logged) if missing
//   auto solid = std::make_shared<engine::Texture>(2, 2);       // white, fully opaque
//   solid->SetPixel(0, 0, {255, 0, 0, 255});
#include "engine/core/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Texture : public Object {
public:
    /// A `width` × `height` texture filled with opaque white.
    Texture(int width, int height);

    /// Reads a PNG (or any format stb_image knows) from the packed assets; cached by path. Returns
    /// null and logs an error when the file is missing or cannot be decoded.
    static std::shared_ptr<Texture> Load(std::string_view assetPath);
    /// Drops the cache of Load (tests that remount the assets).
    static void ClearCache();

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    /// Rows from the top, 4 bytes per pixel.
    const std::vector<std::uint8_t>& Pixels() const { return pixels; }
    /// Writable pixels; call MarkChanged() after editing.
    std::vector<std::uint8_t>& MutablePixels() { return pixels; }
    void SetPixel(int x, int y, std::array<std::uint8_t, 4> rgba);
    /// Tells the renderer to upload again.
    void MarkChanged() { ++version; }
    /// Grows by one on every change.
    std::uint64_t Version() const { return version; }
    /// Bilinear filtering (true) or nearest (false); fonts and sprites want bilinear.
    bool smooth = true;

private:
    int pixelWidth;
    int pixelHeight;
    std::vector<std::uint8_t> pixels;
    std::uint64_t version = 1;
};

} // namespace engine
