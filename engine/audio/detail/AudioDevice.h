#pragma once
// Inside the audio service only: the OpenAL device and context the service plays through, and the
// two ways to get them. The system device (AudioDevice.cpp) is the sound card; the loopback capture
// (LoopbackCapture.cpp) renders the mix offline and owns the WAV writer, so that what the tests and
// --audio-out hear is exactly what was mixed.
#include <AL/alc.h>

#include <memory>
#include <span>
#include <string>

namespace engine::detail {

/// An OpenAL device with its context; destroys both (context first) when it goes.
struct AlDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    AlDevice() = default;
    AlDevice(const AlDevice&) = delete;
    AlDevice& operator=(const AlDevice&) = delete;
    ~AlDevice();
    /// True once both exist and the context is current.
    bool Ready() const { return device && context; }
};

/// Opens the system's sound output (`name`, or the default when empty) and makes it current.
/// Null when no device can be opened (no sound card on a server or CI machine); the failed
/// probes stay quiet.
std::unique_ptr<AlDevice> OpenSystemDevice(const std::string& name);

/// The offline renderer: a loopback device rendering float samples on request, and the 16-bit PCM
/// WAV file every rendered sample also goes to.
class LoopbackCapture {
public:
    /// Opens the loopback device at `rate` with 1 or 2 `channels` (a plain linear mix: no HRTF, no
    /// limiter) and makes it current. Null when the renderer cannot be started.
    static std::unique_ptr<LoopbackCapture> Open(int rate, int channels);
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    AlDevice& Device() { return al; }

    /// Starts the WAV file at `path`; false (logged, and noted as a failed output) when it cannot.
    bool OpenFile(const std::string& path);
    /// Renders `frames` sample frames into `out` (frames × channels floats) and appends them to the
    /// WAV file. A short write is logged once; the file then counts as failed.
    void Render(std::span<float> out, int frames);
    /// Finishes the WAV file. Returns false when none is open, or when a write or the close failed
    /// (then the file is noted as a failed requested output).
    bool CloseFile();

private:
    LoopbackCapture(int rate, int channels);

    AlDevice al;
    int rate = 0;
    int channels = 0;
    std::string wavPath;
    struct WavFile;
    std::unique_ptr<WavFile> wav;
    bool wavFailed = false; ///< a write to the WAV file fell short: the file is incomplete
};

} // namespace engine::detail
