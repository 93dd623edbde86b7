#pragma once
// TrueType text for the UI: the DejaVu fonts from the packed assets, rasterised with stb_truetype
// into one atlas texture per style and pixel size, then laid out as textured quads.
//
//   engine::Font* font = engine::Font::Get(true);                // bold; null (error logged once) if missing
//   font->Draw(overlay, "42FPS", box, 55, {1, 1, 1, 1}, engine::TextAnchor::UpperLeft);
//   font->DrawScaled(overlay, "3", box, 37.4f, white, engine::TextAnchor::MiddleCenter); // a label in the world
//
// Draw rasterises an atlas for each size it is given, which suits the few fixed sizes of screen
// text. A label whose size follows the camera (on a world-space canvas) would make one for every
// size it passes through, each up to 16 MB and a hitch to build: DrawScaled draws it from the
// atlas of the next size up on a fixed ladder (about 12 % apart), scaled down.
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
    /// The same at any size, from the ladder's atlases.
    void DrawScaled(OverlayBatch& batch, std::string_view text, const Rect& box, float pixelSize, Color color,
                    TextAnchor alignment);
    /// The ladder size DrawScaled rasterises `pixelSize` at: the smallest step at or above it.
    static int LadderSize(float pixelSize);
    /// Atlases made so far (both sizes and styles of this face).
    int AtlasCount() const;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace engine
