#pragma once
// Saving pictures as PNG files (screenshots, recorded frames, test output).
//
//   engine::WritePng("shot.png", w, h, rgba, /*bottomUp=*/true);   // rows as glReadPixels gives them
#include <cstdint>
#include <span>
#include <string>

namespace engine {

/// Writes `rgba` (width × height × 4 bytes) to `path`; `bottomUp` when the first row is the bottom one.
/// Creates the parent folder. False with an error log when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba,
              bool bottomUp);

} // namespace engine
