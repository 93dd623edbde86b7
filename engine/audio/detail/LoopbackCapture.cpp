// The offline audio renderer: OpenAL Soft's loopback extension, and the WAV file through libsndfile.
#include "engine/audio/detail/AudioDevice.h"

#include "engine/core/Log.h"
#include "engine/core/RequestedOutputs.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>
#include <sndfile.h>

namespace engine::detail {

struct LoopbackCapture::WavFile {
    SNDFILE* file = nullptr;
};

LoopbackCapture::LoopbackCapture(int rate, int channels) : rate(rate), channels(channels) {}

std::unique_ptr<LoopbackCapture> LoopbackCapture::Open(int rate, int channels) {
    std::unique_ptr<LoopbackCapture> capture(new LoopbackCapture(rate, channels));
    const ALCenum renderChannels = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    AlDevice& al = capture->al;
    al.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (al.device && alcIsRenderFormatSupportedSOFT(al.device, rate, renderChannels, ALC_FLOAT_SOFT)) {
        // No HRTF and no limiter: what is rendered is the plain, linear mix that tests measure.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     renderChannels,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     rate,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        al.context = alcCreateContext(al.device, attributes);
    }
    if (!al.Ready() || !alcMakeContextCurrent(al.context)) return nullptr;
    return capture;
}

LoopbackCapture::~LoopbackCapture() {
    if (wav && wav->file) sf_close(wav->file);
}

bool LoopbackCapture::OpenFile(const std::string& path) {
    wavPath = path;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        Log::Error("Audio output file " + path + " cannot be written: " + sf_strerror(nullptr));
        RequestedOutputs::Failed(path);
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    wav = std::make_unique<WavFile>();
    wav->file = file;
    return true;
}

void LoopbackCapture::Render(std::span<float> out, int frames) {
    alcRenderSamplesSOFT(al.device, out.data(), frames);
    if (wav && wav->file && !wavFailed && sf_writef_float(wav->file, out.data(), frames) != frames) {
        Log::Error("Audio output file " + wavPath + " could not be written: " + sf_strerror(wav->file));
        wavFailed = true;
    }
}

bool LoopbackCapture::CloseFile() {
    if (!wav || !wav->file) return false;
    // The close writes the header's final sizes: a full disk may show only here.
    const int closeError = sf_close(wav->file);
    wav->file = nullptr;
    if (closeError != 0 && !wavFailed) {
        Log::Error("Audio output file " + wavPath + " could not be finished: " + sf_error_number(closeError));
        wavFailed = true;
    }
    if (wavFailed) RequestedOutputs::Failed(wavPath);
    return !wavFailed;
}

} // namespace engine::detail
