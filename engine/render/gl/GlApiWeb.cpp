// The browser GL target: emscripten's GLES3 over WebGL2. The browser bounds the frames in flight
// itself (a frame is handed over when our callback returns), so no fence is waited on; there is no
// thread CPU clock; a frame read back every frame would stall the page, so there is no recording.
#include "engine/render/gl/GlApi.h"

namespace engine::detail::gl {

const TargetCapabilities& Capabilities() {
    static const TargetCapabilities web{
        .blockingFenceWait = false, .threadCpuClock = false, .frameRecording = false};
    return web;
}

bool IsDesktopGl() {
    return false;
}

void WaitForFence(GLsync fence) {
    // Never blocks: a zero timeout is all WebGL2 allows, and the answer only changes between tasks.
    (void)glClientWaitSync(fence, 0, 0);
}

double ThreadCpuMs() {
    return 0.0;
}

} // namespace engine::detail::gl
