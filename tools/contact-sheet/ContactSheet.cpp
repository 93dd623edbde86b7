/*
 * Lays pictures out as a grid of equal thumbnails on an opaque dark background. Measure turns the
 * frame list and the layout into sizes, and Tile takes those sizes, paints the background and has
 * Shrink average each frame into its own box. The first frame's aspect sets the box for all of
 * them, so frames of another shape are stretched. Pick works on counts alone and can thin out a
 * long list before any picture is loaded.
 */
#include "tools/contact-sheet/ContactSheet.h"

#include <algorithm>
#include <cmath>

namespace contactsheet {

namespace {

/// Box-filtered shrink of `from` into the w × h area of `to` at (x0, y0).
void Shrink(const engine::Picture& from, engine::Picture& to, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const int sy0 = y * from.height / h;
        // Each output row averages its own band of source rows: 100 rows shrunk to 30 give 0-2,
        // then 3-5. When the picture is enlarged the band would be empty, so at least one row is
        // taken.
        const int sy1 = std::max(sy0 + 1, (y + 1) * from.height / h);
        for (int x = 0; x < w; ++x) {
            const int sx0 = x * from.width / w;
            const int sx1 = std::max(sx0 + 1, (x + 1) * from.width / w);
            unsigned sum[4] = {0, 0, 0, 0};
            unsigned n = 0;
            for (int sy = sy0; sy < sy1 && sy < from.height; ++sy)
                for (int sx = sx0; sx < sx1 && sx < from.width; ++sx, ++n) {
                    const std::uint8_t* p = &from.rgba[(static_cast<std::size_t>(sy) * from.width + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            std::uint8_t* q = &to.rgba[(static_cast<std::size_t>(y0 + y) * to.width + x0 + x) * 4];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(n ? sum[c] / n : 0);
            q[3] = 255;
        }
    }
}

} // namespace

SheetSize Measure(const std::vector<engine::Picture>& frames, const Layout& layout) {
    SheetSize size;
    // Width and height stay 0, which Tile takes as the sign that there is nothing to draw.
    if (frames.empty() || frames.front().width <= 0 || frames.front().height <= 0) return size;
    const std::int64_t count = static_cast<std::int64_t>(frames.size());
    // Three frames in a six-column layout get three columns, so the sheet has no blank space on
    // the right.
    size.columns = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(layout.columns, count)));
    // Rounds up: 7 frames in 6 columns need 2 rows.
    const std::int64_t rows = (count + size.columns - 1) / size.columns;
    size.thumbWidth = std::max(1, layout.thumbWidth);
    size.thumbHeight = std::max<std::int64_t>(
        1, std::llround(static_cast<double>(size.thumbWidth) * frames.front().height / frames.front().width));
    size.gap = std::max(0, layout.gap);
    // Six thumbnails of 180 with a gap of 4 give 4 + 6 x 184 = 1108 pixels.
    size.width = size.gap + size.columns * (size.thumbWidth + size.gap);
    size.height = size.gap + rows * (size.thumbHeight + size.gap);
    return size;
}

engine::Picture Tile(const std::vector<engine::Picture>& frames, const Layout& layout) {
    engine::Picture sheet;
    const SheetSize size = Measure(frames, layout);
    // This has to come before the casts to int below; once the area is within the limit, each side
    // fits easily.
    if (size.width == 0 || size.width * size.height > kMaxSheetPixels) return sheet;
    const int columns = size.columns;
    const int w = size.thumbWidth;
    const int h = static_cast<int>(size.thumbHeight);
    const int gap = size.gap;
    sheet.width = static_cast<int>(size.width);
    sheet.height = static_cast<int>(size.height);
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = sheet.rgba[i + 1] = 24;
        sheet.rgba[i + 2] = 32;
        sheet.rgba[i + 3] = 255;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // A frame without pixels leaves its box as background, and later frames keep their places.
        if (frames[i].width <= 0 || frames[i].height <= 0) continue;
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        Shrink(frames[i], sheet, gap + column * (w + gap), gap + row * (h + gap), w, h);
    }
    return sheet;
}

std::vector<std::size_t> Pick(std::size_t count, std::size_t most) {
    std::vector<std::size_t> picked;
    if (count == 0 || most == 0) return picked;
    if (count <= most) {
        for (std::size_t i = 0; i < count; ++i) picked.push_back(i);
        return picked;
    }
    // Handled apart because the formula below would divide by zero; the last frame is the one
    // kept.
    if (most == 1) return {count - 1};
    // For 10 frames and most = 4 this gives 0, 3, 6, 9. As count exceeds most, the step is at
    // least 1 and no index repeats.
    for (std::size_t k = 0; k < most; ++k) picked.push_back(k * (count - 1) / (most - 1));
    return picked;
}

} // namespace contactsheet
