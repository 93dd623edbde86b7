#pragma once
// Reading PNG files from disk (recorded frames, for tools that lay them out), as 8-bit RGBA rows
// from the top.
//
//   engine::Picture frame;
//   if (engine::ReadPng("frames/frame_000120.png", frame)) Use(frame.width, frame.rgba);
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; ///< width × height × 4 bytes, first row at the top
};

/// Reads `path` into `picture`. False with an error log when the file is missing or not a picture.
bool ReadPng(const std::string& path, Picture& picture);

} // namespace engine
