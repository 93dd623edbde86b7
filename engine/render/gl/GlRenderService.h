#pragma once
// Inside the renderer only: the factory of the OpenGL backends (window and offscreen).
#include "engine/render/RenderService.h"

#include <memory>
#include <string>

namespace engine::detail {

/// The GL renderer for `options`, or null with `error` saying why no context could be made.
std::unique_ptr<RenderService> CreateGlRenderService(const RenderOptions& options, std::string& error);

/// True when SDL's video driver is a real display (not the offscreen or dummy one); see HasDisplay.
bool GlHasDisplay();

} // namespace engine::detail
