#pragma once
// A contact sheet: recorded frames shrunk to thumbnails and laid out in rows, left to right and
// top to bottom in the order given, on a dark background with a small gap between them.
//
//   engine::Picture sheet = contactsheet::Tile(frames, {.columns = 6, .thumbWidth = 180});
#include "engine/render/PngReader.h"

#include <cstdint>
#include <vector>

namespace contactsheet {

struct Layout {
    int columns = 6;      ///< thumbnails per row
    int thumbWidth = 180; ///< pixels; the height follows the first frame's aspect
    int gap = 4;          ///< pixels between thumbnails and around the sheet
};

/// The most pixels a sheet may have (256 MiB of RGBA); a layout that needs more is refused.
inline constexpr std::int64_t kMaxSheetPixels = std::int64_t{8192} * 8192;

/// Where Tile() puts things, worked out in 64 bits so that no layout overflows.
struct SheetSize {
    std::int64_t width = 0, height = 0; ///< 0 x 0 for no frames
    int columns = 0, thumbWidth = 0, gap = 0;
    std::int64_t thumbHeight = 0;
};
SheetSize Measure(const std::vector<engine::Picture>& frames, const Layout& layout);

/// Lays `frames` out as one picture (an empty one when Measure() gives more than kMaxSheetPixels). Frames of
/// another size than the first are scaled to the same thumbnail box. An empty list gives an empty picture.
engine::Picture Tile(const std::vector<engine::Picture>& frames, const Layout& layout);

/// Indices of at most `most` of `count` frames, spread evenly with the first and the last kept, so
/// that a long recording still fits on one sheet.
std::vector<std::size_t> Pick(std::size_t count, std::size_t most);

} // namespace contactsheet
