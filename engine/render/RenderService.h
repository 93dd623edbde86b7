#pragma once
// The renderer as a world service: each frame it draws every enabled MeshRenderer and
// ParticleSystem as the main camera sees them (shadow pass, then the lit pass), then the overlay
// (canvas UI and GUI labels), then presents, saves a requested screenshot and records frames.
// The window backend also pumps the window's events: closing the window asks the world to quit,
// pointer events are kept for the input service.
//
//   engine::RenderOptions options;
//   options.backend = engine::RenderBackend::Offscreen;
//   auto service = engine::CreateRenderService(options);   // falls back to Null when GL fails
//   bool gpu = service->HasGpu();
//   world.AddService(std::move(service));                   // add it before the input service
//   ...
//   engine::RenderService::Current()->RequestScreenshot("shot.png");
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/OverlayBatch.h"
#include "engine/render/RenderOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// What the last frame cost and did.
struct RenderStats {
    int drawCalls = 0;             ///< all draw calls of the frame (shadow + main + particles + overlay)
    int shadowDrawCalls = 0;       ///< draw calls of the shadow pass
    bool shadowMapReused = false;  ///< the shadow map of the frame before served (nothing it shows moved)
    int meshDrawCalls = 0;         ///< mesh draw calls of the main pass
    int meshUploads = 0;           ///< meshes sent to the GPU this frame (new or changed)
    int culled = 0;                ///< renderers outside the camera's view
    double submissionMs = 0.0;     ///< CPU time of the rendering thread for the scene's passes
    double submissionWallMs = 0.0; ///< wall time of the same, including waits on the GPU
};

/// A platform event the window backend passes on to input.
struct PlatformEvent {
    enum class Kind { PointerDown, PointerUp, PointerMove, TouchDown, TouchUp, TouchMove, KeyDown, KeyUp };
    Kind kind = Kind::PointerMove;
    int button = 0;            ///< mouse button: 0 primary, 1 secondary, 2 middle; key events: the key (ASCII, lower case)
    Vector2 position{0.0f};    ///< pixels, origin bottom left
    std::int64_t fingerId = 0; ///< touch events: which finger
};

class RenderService : public WorldService {
public:
    /// The render service of the current world, or null.
    static RenderService* Current();

    RenderBackend backend() const { return options.backend; }
    const RenderOptions& Options() const { return options; }
    /// True when frames are drawn by a GPU context (window or offscreen).
    virtual bool HasGpu() const { return false; }
    /// True when the GPU context is OpenGL ES (shaders compiled as GLSL 300 es).
    virtual bool IsGles() const { return false; }
    /// Picture size in pixels.
    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    /// Changes the picture size (the window backend follows window resizes by itself).
    virtual void Resize(int width, int height);

    /// Saves the picture at the end of this frame as a PNG (ignored by the null backend).
    void RequestScreenshot(std::string path) { pendingScreenshot = std::move(path); }
    /// Saves the last finished frame now; false (error logged) when it cannot.
    virtual bool SaveScreenshot(const std::string& path) {
        (void)path;
        return false;
    }
    /// The last finished frame as RGBA bytes, rows from the bottom; empty without a GPU.
    virtual std::vector<std::uint8_t> ReadPixels() { return {}; }

    /// Screen-space triangles for this frame; drawn over the scene, emptied after the frame.
    OverlayBatch& Overlay() { return overlay; }
    /// The ambient light added to every lit surface.
    Color ambientColor{0.42f, 0.45f, 0.52f, 1.0f};

    /// Moves the window's pointer and touch events gathered since the last call into `out`.
    virtual void TakeEvents(std::vector<PlatformEvent>& out) { (void)out; }

    const RenderStats& Stats() const { return stats; }

    void EndFrame(World& world) override;

protected:
    explicit RenderService(const RenderOptions& options);
    RenderOptions options;
    int pixelWidth;
    int pixelHeight;
    std::string pendingScreenshot;
    OverlayBatch overlay;
    RenderStats stats;
};

/// Makes the renderer for `options`. A window or offscreen backend that cannot get a GL context logs
/// a warning and returns the null backend instead (check HasGpu()).
std::unique_ptr<RenderService> CreateRenderService(const RenderOptions& options);

/// True when a window can be opened (a display server is reachable with SDL's default driver).
bool HasDisplay();

} // namespace engine
