// The native GL target: libepoxy over whichever context SDL made, POSIX thread clocks.
#include "engine/render/gl/GlApi.h"

#include <ctime>

namespace engine::detail::gl {

const TargetCapabilities& Capabilities() {
    static const TargetCapabilities native{
        .blockingFenceWait = true, .threadCpuClock = true, .frameRecording = true};
    return native;
}

bool IsDesktopGl() {
    return epoxy_is_desktop_gl();
}

void WaitForFence(GLsync fence) {
    const GLuint64 slice = 100'000'000; // ns; a slow frame only loops
    GLenum result = GL_TIMEOUT_EXPIRED;
    while (result == GL_TIMEOUT_EXPIRED) result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, slice);
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

} // namespace engine::detail::gl
