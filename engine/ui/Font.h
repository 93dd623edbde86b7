#pragma once
// TrueType text for the UI: the DejaVu fonts from the packed assets, rasterised with stb_truetype
// into one atlas texture per style and pixel size, then laid out as textured quads.
//
//   engine::Font* font = engine::Font::Get(true);                // bold; null (error logged once) if missing
//   font->Draw(overlay, "42FPS", box, 55, {1, 1, 1, 1}, engine::TextAnchor::UpperLeft);
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

#include <memory>
#include <string_view>

namespace engine {

class OverlayBatch;

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Font {
public:
    ~Font();
    /// The regular or bold UI font, loaded on first use from fonts/DejaVuSans(-Bold).ttf.
    static Font* Get(bool bold);
    /// Forgets the loaded fonts (tests that remount the assets).
    static void ClearCache();

    /// Size of `text` in pixels at `pixelSize` (width of the widest line, height of all lines).
    Vector2 Measure(std::string_view text, int pixelSize);
    /// Adds `text` (UTF-8; lines split at '\n') inside `box` (pixels, origin bottom left).
    void Draw(OverlayBatch& batch, std::string_view text, const Rect& box, int pixelSize, Color color,
              TextAnchor alignment);

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace engine
