#pragma once
// How the renderer is set up for a run: which backend, the size of the picture, and what to save.
// The app fills it from its command line; tests fill it in code.
//
//   engine::RenderOptions options;
//   options.backend = engine::RenderBackend::Offscreen;
//   options.screenshotPath = "out.png";              // written after the last frame
//   world.AddService(engine::CreateRenderService(options));
#include <string>

namespace engine {

/// Where the frames go.
enum class RenderBackend {
    Window,    ///< a desktop window with an OpenGL 3.3 core context
    Offscreen, ///< no window system: SDL's offscreen driver over EGL (Mesa renders on the CPU)
    Null,      ///< no GPU work at all; sizes and camera maths still work
};

struct RenderOptions {
    RenderBackend backend = RenderBackend::Window; ///< the backend to create
    int width = 540;                               ///< picture width in pixels (portrait phone default)
    int height = 960;                              ///< picture height in pixels
    bool vsync = true;                             ///< wait for the display between frames (window only)
    bool resizable = true;                         ///< the window may be resized by the user
    std::string title = "Voxel Demolition";        ///< window title
    std::string screenshotPath;                    ///< when set, the last frame is saved here as PNG
    std::string recordDirectory;                   ///< when set, every `recordEvery`-th frame is saved here
    int recordEvery = 1;                           ///< frame interval of the recording (1 = every frame)
    int shadowMapSize = 2048;                      ///< side of the directional light's shadow map
    bool preferGles = false;                       ///< try an OpenGL ES 3.0 context before desktop GL 3.3
};

} // namespace engine
