// The system's sound output through OpenAL Soft, with ALSA's probe messages kept quiet.
#include "engine/audio/detail/AudioDevice.h"

#include <AL/al.h>

#if !defined(__EMSCRIPTEN__)
#include <alsa/asoundlib.h>
#include <cstdlib>
#endif

namespace engine::detail {

AlDevice::~AlDevice() {
    if (context) {
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
}

namespace {
#if !defined(__EMSCRIPTEN__)
/// ALSA prints every failed probe of a missing sound card to stderr; a machine without one is
/// expected (servers, CI), and the service's single warning says what happened.
extern "C" void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietDeviceProbing() {
#if !defined(__EMSCRIPTEN__)
    snd_lib_error_set_handler(QuietAlsaErrors);
    setenv("ALSOFT_LOGLEVEL", "0", 0); // OpenAL's own probe errors; a user's setting wins
#endif
}
} // namespace

std::unique_ptr<AlDevice> OpenSystemDevice(const std::string& name) {
    QuietDeviceProbing();
    auto al = std::make_unique<AlDevice>();
    al->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (al->device) al->context = alcCreateContext(al->device, nullptr);
    if (!al->Ready() || !alcMakeContextCurrent(al->context)) return nullptr;
    return al;
}

} // namespace engine::detail
