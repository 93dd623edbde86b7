// The loopback capture of a target whose OpenAL has no loopback extension (emscripten's, over Web
// Audio): it cannot be started, so the service says so and goes on without sound, and an asked-for
// WAV file is reported as not written.
#include "engine/audio/detail/AudioDevice.h"

namespace engine::detail {

struct LoopbackCapture::WavFile {};

LoopbackCapture::LoopbackCapture(int rate, int channels) : rate(rate), channels(channels) {}

std::unique_ptr<LoopbackCapture> LoopbackCapture::Open(int, int) {
    return nullptr;
}

LoopbackCapture::~LoopbackCapture() = default;

bool LoopbackCapture::OpenFile(const std::string&) {
    return false;
}

void LoopbackCapture::Render(std::span<float>, int) {}

bool LoopbackCapture::CloseFile() {
    return false;
}

} // namespace engine::detail
