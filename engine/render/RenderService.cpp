#include "engine/render/RenderService.h"

#include "engine/core/Log.h"
#include "engine/core/RequestedOutputs.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/GlRenderService.h"

namespace engine {

// Width and height fall back separately when zero or less: 0 × 700 becomes 540 × 700. `options`
// keeps the numbers as given, so width() and height() are the ones to read for the size in use.
RenderService::RenderService(const RenderOptions& opts)
    : options(opts), pixelWidth(opts.width > 0 ? opts.width : 540),
      pixelHeight(opts.height > 0 ? opts.height : 960) {
    Camera::SetFallbackPixelSize(pixelWidth, pixelHeight);
}

RenderService* RenderService::Current() {
    World* world = World::CurrentOrNull();
    return world ? world->GetService<RenderService>() : nullptr;
}

void RenderService::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    pixelWidth = width;
    pixelHeight = height;
    Camera::SetFallbackPixelSize(width, height);
}

void RenderService::EndFrame(World&) {
    // Nothing draws: drop the overlay so that it does not grow, and forget a requested screenshot.
    overlay.Clear();
    pendingScreenshot.clear();
}

namespace {
/// No GPU work: sizes, camera maths and the overlay's bookkeeping only.
class NullRenderService final : public RenderService {
public:
    explicit NullRenderService(const RenderOptions& opts) : RenderService(WithNull(opts)) {
        // Say so rather than let a run look as if it had saved pictures: an asked-for output that
        // cannot be made is the run's failure.
        if (!opts.screenshotPath.empty()) {
            Log::Error("Nothing is drawn, so the screenshot " + opts.screenshotPath + " will not be written");
            RequestedOutputs::Failed(opts.screenshotPath);
        }
        if (!opts.recordDirectory.empty()) {
            Log::Error("Nothing is drawn, so no frames will be recorded in " + opts.recordDirectory);
            RequestedOutputs::Failed(opts.recordDirectory);
        }
    }

    void EndFrame(World& world) override {
        if (!pendingScreenshot.empty())
            Log::Warning("Nothing is drawn, so the screenshot " + pendingScreenshot + " will not be written");
        // The base clears pendingScreenshot, so the warning has to come before this call.
        RenderService::EndFrame(world);
    }

private:
    // backend() reads the stored options, so a window or offscreen request that ended up here must
    // be recorded as Null.
    static RenderOptions WithNull(RenderOptions opts) {
        opts.backend = RenderBackend::Null;
        return opts;
    }
};
} // namespace

std::unique_ptr<RenderService> CreateRenderService(const RenderOptions& options) {
    if (options.backend != RenderBackend::Null) {
        std::string error;
        if (auto gl = detail::CreateGlRenderService(options, error)) return gl;
        Log::Warning("No GL context for the " +
                     std::string(options.backend == RenderBackend::Window ? "window" : "offscreen") +
                     " renderer (" + error + "); nothing will be drawn");
    }
    return std::make_unique<NullRenderService>(options);
}

bool HasDisplay() {
    return detail::GlHasDisplay();
}

} // namespace engine
