// The audio service's output through OpenAL (OpenAL Soft natively, emscripten's over Web Audio in
// the browser): the device or the loopback capture, the clip buffers, one voice per playing source.
#include "engine/audio/AudioService.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/detail/AudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RequestedOutputs.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {
/// Sources may be pushed above unity by groups set above 0 dB.
constexpr float MaxSourceGain = 100.0f;
} // namespace

/// The OpenAL side: the output (the system device or the loopback capture) and the uploaded clip
/// buffers.
struct AudioService::Device {
    std::unique_ptr<detail::AlDevice> system;          ///< the sound card
    std::unique_ptr<detail::LoopbackCapture> loopback; ///< or the offline renderer
    int sampleRate = 0;
    int channels = 0;
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        ALuint name = 0;
    };
    std::map<std::uint64_t, Buffer> buffers;

    ~Device() {
        // The buffers go before their context; the output closes after (the WAV file first).
        if (detail::AlDevice* output = Output(); output && output->context) {
            alcMakeContextCurrent(output->context);
            for (auto& [id, buffer] : buffers) alDeleteBuffers(1, &buffer.name);
            alcMakeContextCurrent(nullptr);
        }
    }

    /// The output in use; null while none has been opened.
    detail::AlDevice* Output() { return loopback ? &loopback->Device() : system.get(); }

    /// The buffer holding `clip`, uploaded on first use. 0 when the upload failed.
    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        if (auto it = buffers.find(clip->Id()); it != buffers.end()) return it->second.name;
        SweepBuffers();
        ALuint name = 0;
        alGetError();
        alGenBuffers(1, &name);
        const auto data = clip->Data();
        alBufferData(name, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(),
                     static_cast<ALsizei>(data.size_bytes()), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &name);
            Log::Error("Audio clip " + clip->name() + " could not be uploaded to the audio device");
            return 0;
        }
        buffers[clip->Id()] = {clip, name};
        return name;
    }

    /// Frees the buffers of clips nobody holds any more (a buffer still attached to a source refuses).
    void SweepBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (!it->second.clip.expired()) {
                ++it;
                continue;
            }
            alGetError();
            alDeleteBuffers(1, &it->second.name);
            it = alGetError() == AL_NO_ERROR ? buffers.erase(it) : std::next(it);
        }
    }
};

AudioService::AudioService(AudioSettings requested) : settings(std::move(requested)) {
    if (settings.output == AudioOutput::Null) return;
    auto dev = std::make_unique<Device>();
    if (settings.output == AudioOutput::Device) {
        dev->system = detail::OpenSystemDevice(settings.deviceName);
        if (!dev->system) {
            Log::Warning("No audio device could be opened; the game goes on without sound");
            return;
        }
        ALCint rate = 0;
        alcGetIntegerv(dev->system->device, ALC_FREQUENCY, 1, &rate);
        dev->sampleRate = rate;
        dev->channels = 2;
    } else {
        const int rate = std::clamp(settings.sampleRate, 8000, 192000);
        const int channels = settings.channels == 1 ? 1 : 2;
        dev->loopback = detail::LoopbackCapture::Open(rate, channels);
        if (!dev->loopback) {
            Log::Warning("The offline audio renderer could not be started; the game goes on without sound");
            if (!settings.wavPath.empty()) {
                Log::Error("Audio output file " + settings.wavPath +
                           " will not be written: nothing is rendered");
                RequestedOutputs::Failed(settings.wavPath);
            }
            return;
        }
        dev->sampleRate = rate;
        dev->channels = channels;
        if (!settings.wavPath.empty()) dev->loopback->OpenFile(settings.wavPath);
    }
    // Distance fading is computed per source by the engine (linear or logarithmic roll-off and
    // the spatial blend); OpenAL only pans.
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
    device = std::move(dev);
    output = settings.output;
}

AudioService::~AudioService() {
    for (AudioSource* source : sources) {
        if (device && source->voice) alDeleteSources(1, &source->voice);
        source->voice = 0;
    }
    CloseOutputFile();
    device.reset();
}

int AudioService::SampleRate() const {
    return device ? device->sampleRate : 0;
}

int AudioService::Channels() const {
    return device ? device->channels : 0;
}

bool AudioService::CloseOutputFile() {
    return device && device->loopback && device->loopback->CloseFile();
}

std::vector<float> AudioService::Render(int frames) {
    if (!device || !device->loopback || frames <= 0) return {};
    SyncAll();
    std::vector<float> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(device->channels));
    device->loopback->Render(out, frames);
    renderedFrames += frames;
    if (settings.keepRendered) kept.insert(kept.end(), out.begin(), out.end());
    return out;
}

void AudioService::LateFrame(World&) {
    if (device) SyncAll();
}

void AudioService::EndFrame(World&) {
    if (!device || !device->loopback || !settings.renderEachFrame) return;
    // The total so far decides each frame's share, so rounding never accumulates into drift.
    clockSeconds += static_cast<double>(Time::unscaledDeltaTime);
    const long long target = std::llround(clockSeconds * device->sampleRate);
    const long long due = target - clockFrames;
    clockFrames = target;
    if (due > 0) Render(static_cast<int>(due));
}

void AudioService::RemoveSource(AudioSource& source) {
    std::erase(sources, &source);
    if (device && source.voice) {
        alSourceStop(source.voice);
        alDeleteSources(1, &source.voice);
    }
    source.voice = 0;
}

void AudioService::PlaySource(AudioSource& source) {
    if (!device || !source.clip) return;
    AddSource(source);
    if (!source.voice) {
        alGetError();
        alGenSources(1, &source.voice);
        if (alGetError() != AL_NO_ERROR) {
            source.voice = 0;
            Log::Error("No more sounds can play at once; this one is dropped", &source);
            return;
        }
        alSourcef(source.voice, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(source.voice, AL_MAX_GAIN, MaxSourceGain);
    }
    alSourceStop(source.voice);
    const ALuint buffer = device->BufferFor(source.clip);
    alSourcei(source.voice, AL_BUFFER, static_cast<ALint>(buffer));
    if (!buffer) return;
    SyncSource(source, ListenerPosition());
    alSourcePlay(source.voice);
    if (!firstSoundLogged) {
        firstSoundLogged = true;
        Log::Info("audio: the first sound plays (" + source.clip->name() + ")", &source);
    }
}

void AudioService::StopSource(AudioSource& source) {
    if (device && source.voice) alSourceStop(source.voice);
}

int AudioService::SourceState(const AudioSource& source) const {
    if (!device) return -1;
    if (!source.voice) return 0;
    ALint state = AL_STOPPED;
    alGetSourcei(source.voice, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING ? 1 : 0;
}

void AudioService::SyncAll() {
    AudioListener* listener = ActiveListener();
    Vector3 position(0.0f);
    Vector3 forward(0.0f, 0.0f, 1.0f);
    Vector3 up(0.0f, 1.0f, 0.0f);
    if (listener) {
        position = listener->transform().position();
        forward = listener->transform().forward();
        up = listener->transform().up();
    }
    const ALfloat orientation[] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListenerfv(AL_ORIENTATION, orientation);
    for (AudioSource* source : sources)
        if (source->voice) SyncSource(*source, position);
}

void AudioService::SyncSource(AudioSource& source, Vector3 listenerPosition) {
    const ALuint v = source.voice;
    alSourcef(v, AL_GAIN, source.EffectiveGain(listenerPosition));
    // Negative speeds cannot be played backwards by the device: they play forwards at that speed.
    alSourcef(v, AL_PITCH, std::max(std::fabs(source.pitch), 1e-4f));
    alSourcei(v, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    if (source.spatialBlend <= 0.0f) {
        alSourcei(v, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(v, AL_POSITION, 0.0f, 0.0f, 0.0f);
    } else {
        const Vector3 p = source.transform().position();
        alSourcei(v, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(v, AL_POSITION, p.x, p.y, p.z);
    }
}

} // namespace engine
