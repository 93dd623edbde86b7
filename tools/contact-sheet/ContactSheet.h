#pragma once
// A contact sheet: recorded frames shrunk to thumbnails and laid out in rows, left to right and
// top to bottom in the order given, on a dark background with a small gap between them.
//
//   engine::Picture sheet = contactsheet::Tile(frames, {.columns = 6, .thumbWidth = 180});
#include "engine/render/PngReader.h"

#include <vector>

namespace contactsheet {

struct Layout {
    int columns = 6;      ///< thumbnails per row
    int thumbWidth = 180; ///< pixels; the height follows the first frame's aspect
    int gap = 4;          ///< pixels between thumbnails and around the sheet
};

/// Lays `frames` out as one picture. Frames of another size than the first are scaled to the same
/// thumbnail box. An empty list gives an empty picture.
engine::Picture Tile(const std::vector<engine::Picture>& frames, const Layout& layout);

/// Indices of at most `most` of `count` frames, spread evenly with the first and the last kept, so
/// that a long recording still fits on one sheet.
std::vector<std::size_t> Pick(std::size_t count, std::size_t most);

} // namespace contactsheet
