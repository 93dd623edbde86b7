#pragma once
// Inside the GL backend only: the one header that brings in GL. Natively libepoxy resolves the
// entry points of desktop GL 3.3 or GLES 3.0 (whichever context SDL made); in the browser
// emscripten's GLES3 header maps them onto WebGL2. Besides the entry points it says what the
// target can do that GL itself does not promise, so the renderer asks instead of assuming:
//
//   if (gl::Capabilities().blockingFenceWait) gl::WaitForFence(oldest);  // bound frames in flight
//   stats.submissionMs = gl::Capabilities().threadCpuClock ? gl::ThreadCpuMs() - start : wallMs;
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::detail::gl {

struct TargetCapabilities {
    /// A client wait on a fence may block until the GPU has passed it. WebGL2 caps the wait at
    /// MAX_CLIENT_WAIT_TIMEOUT_WEBGL (0 in browsers) and signals fences only between tasks, so a
    /// wait inside a frame never sees its fence pass there.
    bool blockingFenceWait = false;
    /// The calling thread's CPU time can be read (the submission figure of --stats).
    bool threadCpuClock = false;
    /// Frames can be read back and written as PNG files frame after frame (--record); a single
    /// screenshot works everywhere.
    bool frameRecording = false;
};

/// What this target can do; the same for the whole run.
const TargetCapabilities& Capabilities();

/// True when the context is desktop GL (GLSL 330 shaders); false for GLES 3.0 and WebGL2
/// (GLSL 300 es).
bool IsDesktopGl();

/// Blocks until the GPU has passed `fence`. Only where Capabilities().blockingFenceWait.
void WaitForFence(GLsync fence);

/// The calling thread's CPU time in milliseconds. Only where Capabilities().threadCpuClock.
double ThreadCpuMs();

} // namespace engine::detail::gl
