/*
 * Turns UTF-8 text into textured quads for the overlay, using glyph atlases that stb_truetype
 * rasterises on demand. Font::Get loads one face per style and keeps it until ClearCache, and each
 * face keeps one atlas per pixel size. Measuring and drawing take the same path: ForSize finds or
 * builds the atlas, NextCodePoint decodes, Glyph picks the slot, and the slot's advance moves
 * along the line. Draw uses the atlas of the size asked for, while DrawScaled shrinks the one
 * LadderSize picks.
 */
#include "engine/ui/Font.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/OverlayBatch.h"
#include "engine/render/Texture.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace engine {

namespace {
// Printable ASCII and Latin-1: what the game's labels use.
constexpr int kFirstA = 32, kCountA = 95, kFirstB = 160, kCountB = 96;

/// Decodes one UTF-8 code point; malformed bytes read as '?'.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // The lead byte keeps 5, 4 or 3 payload bits for one, two or three continuation bytes. For é,
    // 0xC3 0xA9, the lead gives 3 and the loop makes 3 * 64 + 41 = 233.
    std::uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A byte that is no continuation is left unread, so 0xC3 followed by 'A' gives '?' and
        // then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}
} // namespace

// One loaded face. info points into the bytes of ttf, so ttf must be filled before stbtt_InitFont
// and left unchanged afterwards.
struct Font::Impl {
    struct Atlas {
        std::shared_ptr<Texture> texture;
        std::vector<stbtt_packedchar> chars; // kCountA then kCountB
        float ascent = 0, descent = 0, lineGap = 0;
    };
    std::vector<std::uint8_t> ttf;
    stbtt_fontinfo info{};
    std::map<int, Atlas> atlases;

    // Returned pointers survive later insertions, since std::map nodes do not move. Sizes outside
    // 4 to 200 share the atlas of the nearest limit; null means packing could not start, and
    // nothing is cached then.
    Atlas* ForSize(int pixelSize) {
        pixelSize = std::clamp(pixelSize, 4, 200);
        auto it = atlases.find(pixelSize);
        if (it != atlases.end()) return &it->second;
        Atlas atlas;
        int side = pixelSize <= 24 ? 256 : pixelSize <= 64 ? 1024 : 2048;
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(side) * side);
        atlas.chars.resize(kCountA + kCountB);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, alpha.data(), side, side, 0, 1, nullptr)) return nullptr;
        stbtt_PackSetOversampling(&pack, 1, 1);
        stbtt_pack_range ranges[2] = {};
        // Both ranges write into one array, so slots 0 to 94 hold ASCII and 95 to 190 Latin-1, the
        // numbering Glyph returns.
        ranges[0] = {static_cast<float>(pixelSize), kFirstA, nullptr, kCountA, atlas.chars.data(), 0, 0};
        ranges[1] = {static_cast<float>(pixelSize), kFirstB, nullptr, kCountB,
                     atlas.chars.data() + kCountA,  0,       0};
        stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, 2);
        stbtt_PackEnd(&pack);
        atlas.texture = std::make_shared<Texture>(side, side);
        auto& px = atlas.texture->MutablePixels();
        for (std::size_t i = 0; i < alpha.size(); ++i) px[i * 4 + 3] = alpha[i];
        atlas.texture->MarkChanged();
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &g);
        float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
        atlas.ascent = a * scale;
        atlas.descent = d * scale;
        atlas.lineGap = g * scale;
        return &atlases.emplace(pixelSize, std::move(atlas)).first->second;
    }

    // The code point of é, 233, maps to 95 + 233 - 160 = 168. One outside both ranges gets the
    // slot of '?', 31, so the index always fits chars.
    static int Glyph(std::uint32_t cp) {
        if (cp >= kFirstA && cp < kFirstA + kCountA) return static_cast<int>(cp - kFirstA);
        if (cp >= kFirstB && cp < kFirstB + kCountB) return kCountA + static_cast<int>(cp - kFirstB);
        return '?' - kFirstA;
    }

    float LineWidth(Atlas& atlas, std::string_view line) {
        float w = 0;
        for (std::size_t i = 0; i < line.size();)
            w += atlas.chars[static_cast<std::size_t>(Glyph(NextCodePoint(line, i)))].xadvance;
        return w;
    }

    /// Size of `text` laid out from `atlas` with its glyphs scaled by `scale`.
    Vector2 Measure(Atlas& atlas, std::string_view text, float scale) {
        float widest = 0;
        int lines = 0;
        std::size_t start = 0;
        while (true) {
            std::size_t end = text.find('\n', start);
            widest = std::max(
                widest, LineWidth(atlas, text.substr(start, end == std::string_view::npos ? end : end - start)));
            ++lines;
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        // stb gives descent as a negative number below the baseline, so subtracting it adds
        // height. With ascent 12, descent -3 and gap 1, two lines take 16 + 15 = 31, as no gap
        // follows the last one.
        float lineHeight = atlas.ascent - atlas.descent + atlas.lineGap;
        return Vector2{widest, lineHeight * static_cast<float>(lines - 1) + atlas.ascent - atlas.descent} * scale;
    }

    void Draw(OverlayBatch& batch, Atlas& atlas, float scale, std::string_view text, const Rect& box, Color color,
              TextAnchor alignment) {
        // Relies on TextAnchor listing its values row by row: MiddleRight is 5, which gives column
        // 2 and row 1.
        int a = static_cast<int>(alignment);
        int column = a % 3, row = a / 3; // 0 left/upper, 1 centre/middle, 2 right/lower
        Vector2 size = Measure(atlas, text, scale);
        float lineHeight = (atlas.ascent - atlas.descent + atlas.lineGap) * scale;
        // Top of the text block, in screen pixels (origin bottom left).
        float top = row == 0 ? box.yMax() : row == 1 ? box.y + (box.height + size.y) * 0.5f : box.y + size.y;
        const float side = static_cast<float>(atlas.texture->width());
        std::size_t start = 0;
        int lineIndex = 0;
        while (true) {
            std::size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
            float width = LineWidth(atlas, line) * scale;
            float x = column == 0 ? box.x : column == 1 ? box.x + (box.width - width) * 0.5f : box.xMax() - width;
            float baseline = top - atlas.ascent * scale - lineHeight * static_cast<float>(lineIndex);
            float penX = 0; // stb lays out with y growing downwards from the baseline
            for (std::size_t i = 0; i < line.size();) {
                int g = Glyph(NextCodePoint(line, i));
                const stbtt_packedchar& pc = atlas.chars[static_cast<std::size_t>(g)];
                // A space has no bitmap, so it adds no quad but still moves the pen.
                if (pc.x1 > pc.x0) {
                    float x0 = x + (penX + pc.xoff) * scale, x1 = x + (penX + pc.xoff2) * scale;
                    float y0 = baseline - pc.yoff * scale, y1 = baseline - pc.yoff2 * scale;
                    // Only the lower left corner snaps to whole pixels; the size is added
                    // unrounded, so rounding cannot stretch a glyph by a pixel. At scale 1 this
                    // lines texels up with pixels.
                    batch.AddQuad({std::round(x0), std::round(y1)},
                                  {std::round(x0) + (x1 - x0), std::round(y1) + (y0 - y1)},
                                  {pc.x0 / side, pc.y0 / side}, {pc.x1 / side, pc.y1 / side}, color,
                                  atlas.texture.get());
                }
                penX += pc.xadvance;
            }
            ++lineIndex;
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
};

Font::Font(std::unique_ptr<Impl> p) : impl(std::move(p)) {}
Font::~Font() = default;

namespace {
std::map<bool, std::unique_ptr<Font>>& Fonts() {
    static std::map<bool, std::unique_ptr<Font>> fonts;
    return fonts;
}
std::map<bool, bool>& Failed() {
    static std::map<bool, bool> failed;
    return failed;
}
} // namespace

// A failed load is remembered per style, so later calls return null without reading the file or
// logging again. The font stays owned by the cache; callers must not delete it.
Font* Font::Get(bool bold) {
    auto& fonts = Fonts();
    if (auto it = fonts.find(bold); it != fonts.end()) return it->second.get();
    if (Failed()[bold]) return nullptr;
    const char* path = bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf";
    auto impl = std::make_unique<Impl>();
    try {
        impl->ttf = Assets::ReadBytes(path);
    } catch (const std::exception& e) {
        Failed()[bold] = true;
        Log::Error(std::string("Font ") + path + " could not be read, text will not draw: " + e.what());
        return nullptr;
    }
    if (!stbtt_InitFont(&impl->info, impl->ttf.data(), stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0))) {
        Failed()[bold] = true;
        Log::Error(std::string("Font ") + path + " is not a TrueType font, text will not draw");
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font(std::move(impl)));
    return fonts.emplace(bold, std::move(font)).first->second.get();
}

// Destroys the fonts, so pointers from earlier Get calls must not be used again. Clearing the
// failures lets the next Get retry the file.
void Font::ClearCache() {
    Fonts().clear();
    Failed().clear();
}

namespace {
// Sizes 8 to 200, each about 12 % above the one before.
constexpr int kLadder[] = {8,  9,  10, 11, 12, 14, 16, 18,  20,  22,  25,  28,  32,  36,  40,
                           45, 51, 57, 64, 72, 81, 91, 103, 115, 130, 146, 164, 185, 200};
} // namespace

int Font::LadderSize(float pixelSize) {
    for (int step : kLadder)
        if (static_cast<float>(step) >= pixelSize) return step;
    return kLadder[std::size(kLadder) - 1];
}

int Font::AtlasCount() const {
    return static_cast<int>(impl->atlases.size());
}

Vector2 Font::Measure(std::string_view text, int pixelSize) {
    Impl::Atlas* atlas = impl->ForSize(pixelSize);
    if (!atlas) return {0, 0};
    return impl->Measure(*atlas, text, 1.0f);
}

void Font::Draw(OverlayBatch& batch, std::string_view text, const Rect& box, int pixelSize, Color color,
                TextAnchor alignment) {
    if (text.empty()) return;
    if (Impl::Atlas* atlas = impl->ForSize(pixelSize)) impl->Draw(batch, *atlas, 1.0f, text, box, color, alignment);
}

void Font::DrawScaled(OverlayBatch& batch, std::string_view text, const Rect& box, float pixelSize, Color color,
                      TextAnchor alignment) {
    // Written as a negated comparison so that NaN is refused too.
    if (text.empty() || !(pixelSize > 0.0f)) return;
    // The scale never exceeds 1: 37.4 draws from the 40 atlas at 0.935, and 250 from the 200 atlas
    // at 1, so text stops growing there.
    const int step = LadderSize(pixelSize);
    if (Impl::Atlas* atlas = impl->ForSize(step))
        impl->Draw(batch, *atlas, std::min(pixelSize, static_cast<float>(step)) / static_cast<float>(step), text,
                   box, color, alignment);
}

} // namespace engine
