// The offline audio renderer: OpenAL Soft's loopback extension, and the WAV file through libsndfile.
#include "engine/audio/detail/AudioDevice.h"

#include "engine/core/Log.h"
#include "engine/core/RequestedOutputs.h"
#include "engine/storage/AtomicFile.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>
#include <sndfile.h>

namespace engine::detail {

struct LoopbackCapture::WavFile {
    SNDFILE* file = nullptr;
    std::filesystem::path temp; ///< where the WAV is written until it is finished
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
    if (wav && wav->file) {
        sf_close(wav->file);
        AtomicFile::AbandonStream(wav->temp);
    }
}

bool LoopbackCapture::OpenFile(const std::string& path) {
    wavPath = path;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Written beside the file and put in its place when finished: a failed run leaves the old file
    // (or none), never a truncated one.
    auto opened = std::make_unique<WavFile>();
    std::optional<std::string> refused = AtomicFile::BeginStream(path, opened->temp);
    SNDFILE* file = refused ? nullptr : sf_open(opened->temp.c_str(), SFM_WRITE, &info);
    if (!file) {
        Log::Error("Audio output file " + path + " cannot be written: " + (refused ? *refused : sf_strerror(nullptr)));
        RequestedOutputs::Failed(path);
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    opened->file = file;
    wav = std::move(opened);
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
    if (wavFailed) {
        AtomicFile::AbandonStream(wav->temp);
    } else if (std::optional<std::string> failure = AtomicFile::FinishStream(wav->temp, wavPath)) {
        Log::Error("Audio output file " + wavPath + " could not be finished: " + *failure);
        wavFailed = true;
    }
    if (wavFailed) RequestedOutputs::Failed(wavPath);
    return !wavFailed;
}

} // namespace engine::detail
