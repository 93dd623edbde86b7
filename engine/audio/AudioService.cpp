/*
 * Plays audio sources through OpenAL, either on a sound device or through a loopback renderer
 * whose output can be kept in memory and written to a WAV file. The constructor opens the chosen
 * output; if that fails, or none is wanted, `device` stays null and the playing and rendering
 * methods do nothing. PlaySource gives a source an OpenAL voice and attaches the clip's buffer,
 * which is uploaded once and shared by clip id. SyncAll then copies listener and source state to
 * OpenAL, each LateFrame and before each rendered block. At shutdown voices go before buffers, and
 * the WAV is finished before Device is destroyed, because Device abandons a file that is still
 * open.
 */
#include "engine/audio/AudioService.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RequestedOutputs.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/storage/AtomicFile.h"

#define AL_ALEXT_PROTOTYPES
#include <alsa/asoundlib.h>
#include <cstdlib>
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {
/// Sources may be pushed above unity by groups set above 0 dB.
constexpr float MaxSourceGain = 100.0f;
} // namespace

/// The OpenAL side: device, context, uploaded clip buffers and the WAV being written.
struct AudioService::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    ALCenum renderChannels = ALC_STEREO_SOFT;
    int sampleRate = 0;
    int channels = 0;
    struct Buffer {
        // Weak, so an uploaded buffer does not keep the clip's samples in memory; expiry marks the
        // buffer as ready to free.
        std::weak_ptr<AudioClip> clip;
        ALuint name = 0;
    };
    // Keyed by clip id rather than address, so a new clip at a freed clip's address cannot pick up
    // the old sound.
    std::map<std::uint64_t, Buffer> buffers;
    SNDFILE* wav = nullptr;
    bool wavFailed = false;        ///< a write to the WAV file fell short: the file is incomplete
    std::filesystem::path wavTemp; ///< where the WAV is written until it is finished

    // A WAV still open here was never finished, so its temporary file is thrown away. Buffers are
    // deleted while the context is current, then the context goes, then the device, since OpenAL
    // refuses to close a device that still has contexts. Partly built objects from a failed start
    // pass through here too, hence the null checks.
    ~Device() {
        if (wav) {
            sf_close(wav);
            AtomicFile::AbandonStream(wavTemp);
        }
        if (context) {
            alcMakeContextCurrent(context);
            for (auto& [id, buffer] : buffers) alDeleteBuffers(1, &buffer.name);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    /// The buffer holding `clip`, uploaded on first use. 0 when the upload failed.
    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        if (auto it = buffers.find(clip->Id()); it != buffers.end()) return it->second.name;
        // Frees dead clips' buffers before adding one, so the map is cleaned whenever a new clip
        // is first played.
        SweepBuffers();
        ALuint name = 0;
        // Clears any older error, so the check below reports on this upload alone.
        alGetError();
        alGenBuffers(1, &name);
        const auto data = clip->Data();
        alBufferData(name, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(),
                     static_cast<ALsizei>(data.size_bytes()), clip->frequency());
        // A failed upload leaves no entry in the map, so the next play of the clip tries again.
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
            // A refused buffer keeps its entry, and a later sweep tries it again once the source
            // has let go.
            it = alGetError() == AL_NO_ERROR ? buffers.erase(it) : std::next(it);
        }
    }
};

// An output file wins over mute: with both given, the sound is still rendered to the file. With
// neither, the default settings stand.
AudioSettings AudioSettingsFor(bool mute, const std::string& audioOut) {
    AudioSettings s;
    if (!audioOut.empty()) {
        s.output = AudioOutput::Loopback;
        s.wavPath = audioOut;
    } else if (mute) {
        s.output = AudioOutput::Null;
    }
    return s;
}

namespace {
/// ALSA prints every failed probe of a missing sound card to stderr; a machine without one is
/// expected (servers, CI), and our own single warning says what happened.
extern "C" void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Has to run before alcOpenDevice, which is where the sound cards are probed.
void QuietDeviceProbing() {
    snd_lib_error_set_handler(QuietAlsaErrors);
    setenv("ALSOFT_LOGLEVEL", "0", 0); // OpenAL's own probe errors; a user's setting wins
}
} // namespace

// Everything is built in the local `dev` and moved into `device` at the very end. Each early
// return therefore destroys the half-built state and leaves the service silent but usable.
AudioService::AudioService(AudioSettings requested) : settings(std::move(requested)) {
    if (settings.output == AudioOutput::Null) return;
    auto dev = std::make_unique<Device>();
    if (settings.output == AudioOutput::Device) {
        QuietDeviceProbing();
        dev->device = alcOpenDevice(settings.deviceName.empty() ? nullptr : settings.deviceName.c_str());
        if (dev->device) dev->context = alcCreateContext(dev->device, nullptr);
        if (!dev->device || !dev->context || !alcMakeContextCurrent(dev->context)) {
            Log::Warning("No audio device could be opened; the game goes on without sound");
            return;
        }
        // The device may run at a rate of its own choosing, so the real one is read back.
        ALCint rate = 0;
        alcGetIntegerv(dev->device, ALC_FREQUENCY, 1, &rate);
        dev->sampleRate = rate;
        dev->channels = 2;
    } else {
        // Out-of-range settings are adjusted, not refused: a rate of 4000 becomes 8000, and any
        // channel count other than 1 becomes 2.
        const int rate = std::clamp(settings.sampleRate, 8000, 192000);
        const int channels = settings.channels == 1 ? 1 : 2;
        dev->loopback = true;
        dev->renderChannels = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
        dev->device = alcLoopbackOpenDeviceSOFT(nullptr);
        // An unsupported format leaves the context null, so the failure branch below handles it
        // together with a device that did not open.
        if (dev->device &&
            alcIsRenderFormatSupportedSOFT(dev->device, rate, dev->renderChannels, ALC_FLOAT_SOFT)) {
            // No HRTF and no limiter: what is rendered is the plain, linear mix that tests measure.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         dev->renderChannels,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,
                                         rate,
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         ALC_OUTPUT_LIMITER_SOFT,
                                         ALC_FALSE,
                                         0};
            dev->context = alcCreateContext(dev->device, attributes);
        }
        if (!dev->device || !dev->context || !alcMakeContextCurrent(dev->context)) {
            Log::Warning("The offline audio renderer could not be started; the game goes on without sound");
            // Silence is acceptable to a player, but a file that was asked for and will not appear
            // must be reported as a failed output.
            if (!settings.wavPath.empty()) {
                Log::Error("Audio output file " + settings.wavPath +
                           " will not be written: nothing is rendered");
                RequestedOutputs::Failed(settings.wavPath);
            }
            return;
        }
        dev->sampleRate = rate;
        dev->channels = channels;
        if (!settings.wavPath.empty()) {
            SF_INFO info{};
            info.samplerate = rate;
            info.channels = channels;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            // Written beside the file and put in its place when finished: a failed run leaves
            // the old file (or none), never a truncated one.
            std::optional<std::string> refused = AtomicFile::BeginStream(settings.wavPath, dev->wavTemp);
            // When the temporary file is refused, `wav` stays null and the branch below reports
            // either failure. Rendering itself still goes on without the file.
            if (!refused) dev->wav = sf_open(dev->wavTemp.c_str(), SFM_WRITE, &info);
            if (!dev->wav) {
                Log::Error("Audio output file " + settings.wavPath +
                           " cannot be written: " + (refused ? *refused : sf_strerror(nullptr)));
                RequestedOutputs::Failed(settings.wavPath);
            } else {
                // The mix has no limiter and may pass full scale; clipping makes such samples
                // saturate instead of wrapping round when they become 16-bit.
                sf_command(dev->wav, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            }
        }
    }
    // Distance fading is computed per source by the engine (linear or logarithmic roll-off and
    // the spatial blend); OpenAL only pans.
    alDistanceModel(AL_NONE);
    // Movement does not bend the pitch; it comes from the source's own pitch setting.
    alDopplerFactor(0.0f);
    device = std::move(dev);
    output = settings.output;
}

// Voices are deleted first because OpenAL refuses to delete a buffer that a source still uses.
// Zeroing `voice` keeps sources that outlive the service from holding a dead name.
AudioService::~AudioService() {
    for (AudioSource* source : sources) {
        if (device && source->voice) alDeleteSources(1, &source->voice);
        source->voice = 0;
    }
    CloseOutputFile();
    device.reset();
}

// The reference stays valid after the move, since only the owning pointer changes hands and the
// service itself stays where it is.
AudioService& AudioService::Install(World& world, AudioSettings settings) {
    auto service = std::make_unique<AudioService>(std::move(settings));
    AudioService& ref = *service;
    world.AddService(std::move(service));
    return ref;
}

int AudioService::SampleRate() const {
    return device ? device->sampleRate : 0;
}

int AudioService::Channels() const {
    return device ? device->channels : 0;
}

// Returns true only when the complete file has reached its final place. With no file open, as on a
// second call, it returns false and changes nothing, so closing early and again from the
// destructor is fine.
bool AudioService::CloseOutputFile() {
    if (!device || !device->wav) return false;
    // The close writes the header's final sizes: a full disk may show only here.
    const int closeError = sf_close(device->wav);
    // Cleared at once so that Device's destructor does not close the file a second time.
    device->wav = nullptr;
    if (closeError != 0 && !device->wavFailed) {
        Log::Error("Audio output file " + settings.wavPath +
                   " could not be finished: " + sf_error_number(closeError));
        device->wavFailed = true;
    }
    // A short write during rendering also ends here: its partial file is discarded and the old
    // file left alone.
    if (device->wavFailed) {
        AtomicFile::AbandonStream(device->wavTemp);
    } else if (std::optional<std::string> failure =
                   AtomicFile::FinishStream(device->wavTemp, settings.wavPath)) {
        Log::Error("Audio output file " + settings.wavPath + " could not be finished: " + *failure);
        device->wavFailed = true;
    }
    if (device->wavFailed) RequestedOutputs::Failed(settings.wavPath);
    return !device->wavFailed;
}

// Returns interleaved floats, so 480 stereo frames give 960 values. It is empty without a loopback
// device or for a count of zero or less. State is synced first, so changes made since the last
// frame are heard in this block.
std::vector<float> AudioService::Render(int frames) {
    if (!device || !device->loopback || frames <= 0) return {};
    SyncAll();
    std::vector<float> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(device->channels));
    alcRenderSamplesSOFT(device->device, out.data(), frames);
    renderedFrames += frames;
    // After the first short write no more is written, but rendering continues and callers still
    // get their samples.
    if (device->wav && !device->wavFailed && sf_writef_float(device->wav, out.data(), frames) != frames) {
        Log::Error("Audio output file " + settings.wavPath +
                   " could not be written: " + sf_strerror(device->wav));
        device->wavFailed = true;
    }
    if (settings.keepRendered) kept.insert(kept.end(), out.begin(), out.end());
    return out;
}

void AudioService::LateFrame(World&) {
    if (device) SyncAll();
}

// Renders as many frames as the elapsed unscaled time calls for, so pausing or slowing the game
// clock does not shorten the output. Direct calls to Render do not move this clock; their frames
// come on top.
void AudioService::EndFrame(World&) {
    if (!device || !device->loopback || !settings.renderEachFrame) return;
    // The total so far decides each frame's share, so rounding never accumulates into drift.
    clockSeconds += static_cast<double>(Time::unscaledDeltaTime);
    // At 48000 Hz with steps of 0.0167 s, the totals 801.6, 1603.2 and 2404.8 round to 802, 1603
    // and 2405, so the frames render 802, 801 and 802.
    const long long target = std::llround(clockSeconds * device->sampleRate);
    const long long due = target - clockFrames;
    clockFrames = target;
    if (due > 0) Render(static_cast<int>(due));
}

// The listener added first is used; when it is removed, the next in line takes over.
AudioListener* AudioService::ActiveListener() const {
    return listeners.empty() ? nullptr : listeners.front();
}

Vector3 AudioService::ListenerPosition() const {
    AudioListener* listener = ActiveListener();
    return listener ? listener->transform().position() : Vector3(0.0f);
}

// PlaySource calls this on every play, so a source already listed must not be added twice, or it
// would be synced twice.
void AudioService::AddSource(AudioSource& source) {
    if (std::find(sources.begin(), sources.end(), &source) == sources.end()) sources.push_back(&source);
}

// Deleting the voice also releases its hold on the clip's buffer, which a later sweep can then
// free.
void AudioService::RemoveSource(AudioSource& source) {
    std::erase(sources, &source);
    if (device && source.voice) {
        alSourceStop(source.voice);
        alDeleteSources(1, &source.voice);
    }
    source.voice = 0;
}

// Starts the clip from its beginning, even when the source is already playing. The voice is
// created on the first play and reused until the source is removed.
void AudioService::PlaySource(AudioSource& source) {
    if (!device || !source.clip) return;
    AddSource(source);
    if (!source.voice) {
        alGetError();
        alGenSources(1, &source.voice);
        if (alGetError() != AL_NO_ERROR) {
            // Left at zero, so the next play asks for a voice again.
            source.voice = 0;
            Log::Error("No more sounds can play at once; this one is dropped", &source);
            return;
        }
        alSourcef(source.voice, AL_ROLLOFF_FACTOR, 0.0f);
        // OpenAL caps a source's gain at 1 by default. A group at +20 dB gives 10^(20/20) = 10,
        // and two nested ones give 100, which just fits.
        alSourcef(source.voice, AL_MAX_GAIN, MaxSourceGain);
    }
    // OpenAL does not let the buffer of a playing or paused source be changed, so the voice is
    // stopped first.
    alSourceStop(source.voice);
    const ALuint buffer = device->BufferFor(source.clip);
    alSourcei(source.voice, AL_BUFFER, static_cast<ALint>(buffer));
    // After a failed upload the voice has no buffer attached, so the previous clip cannot be heard
    // in its place.
    if (!buffer) return;
    // Synced before playing, so the first samples do not use default or outdated gain, pitch and
    // position.
    SyncSource(source, ListenerPosition());
    alSourcePlay(source.voice);
}

void AudioService::StopSource(AudioSource& source) {
    if (device && source.voice) alSourceStop(source.voice);
}

// Gives -1 without a device, 1 while playing and 0 otherwise, so callers can tell a finished sound
// from a game that has no audio at all.
int AudioService::SourceState(const AudioSource& source) const {
    if (!device) return -1;
    if (!source.voice) return 0;
    ALint state = AL_STOPPED;
    alGetSourcei(source.voice, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING ? 1 : 0;
}

void AudioService::AddListener(AudioListener& listener) {
    if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back(&listener);
}

void AudioService::RemoveListener(AudioListener& listener) {
    std::erase(listeners, &listener);
}

// Without a listener, sound is heard from the origin, facing +Z with +Y up. Sources that have no
// voice yet are skipped; PlaySource syncs them when they start.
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
    // A flat source is placed exactly on the listener, so it is not panned. Any blend above zero,
    // even 0.1, uses the object's real position for panning, while the strength of the blend acts
    // through the gain.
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
