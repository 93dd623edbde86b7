#pragma once
// The audio output of the world: OpenAL Soft's default device, a null device (no sound card, a
// server, `--mute`), or an offline loopback renderer. The loopback renders the mix frame by frame,
// locked to the game clock: each frame adds exactly its share of samples (round(elapsed × rate)
// overall, so no drift builds up), which makes a headless run with a fixed frame time give the same
// samples, and the same WAV file, every time. Tests render through it and measure what was heard.
// The first sound that starts on an output is logged ("audio: the first sound plays (CLIP)"): the
// browser's tests look for it, as a page's audio waits for a touch.
//
//   engine::AudioService::Install(world, engine::AudioSettingsFor(options.mute, options.audioOut));
//
//   engine::AudioSettings s;                             // in a test
//   s.output = engine::AudioOutput::Loopback;
//   auto& audio = engine::AudioService::Install(world, s);
//   source.Play();
//   std::vector<float> heard = audio.Render(4410);     // 0.1 s, interleaved stereo floats
#include "engine/core/Math.h"
#include "engine/core/World.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource;
class AudioListener;

/// Where the mix goes.
enum class AudioOutput {
    Device,   ///< the system's sound output (falls back to Null when none can be opened)
    Null,     ///< nowhere: the game goes on silently
    Loopback, ///< rendered offline into memory and/or a WAV file
};

struct AudioSettings {
    AudioOutput output = AudioOutput::Device;
    /// Device to open; empty: the system default.
    std::string deviceName;
    /// Loopback: sample frames per second.
    int sampleRate = 44100;
    /// Loopback: 1 (mono) or 2 (stereo).
    int channels = 2;
    /// Loopback: every rendered sample also goes to this 16-bit PCM WAV file; empty: none.
    std::string wavPath;
    /// Loopback: keep every rendered sample in memory (Rendered()); off for long runs.
    bool keepRendered = false;
    /// Loopback: render each frame's share of samples at the end of the frame.
    bool renderEachFrame = true;
};

/// The settings for the app's command line: `--mute` gives the null device, `--audio-out FILE`
/// a frame-locked loopback into FILE, neither the default device.
AudioSettings AudioSettingsFor(bool mute, const std::string& audioOut);

class AudioService : public WorldService {
public:
    explicit AudioService(AudioSettings settings = {});
    ~AudioService() override;
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    /// Makes a service with `settings`, adds it to `world` and returns it.
    static AudioService& Install(World& world, AudioSettings settings = {});

    /// The output actually in use (Null after a failed device open).
    AudioOutput Output() const { return output; }
    /// Output sample frames per second (loopback), or the device's; 0 for the null device.
    int SampleRate() const;
    /// Output channels (loopback), 2 for a device, 0 for the null device.
    int Channels() const;

    /// Loopback only: renders `frames` sample frames now (also into the WAV file and the kept
    /// samples) and returns them interleaved. Empty for other outputs.
    std::vector<float> Render(int frames);
    /// Loopback: every sample kept so far (with keepRendered), interleaved.
    const std::vector<float>& Rendered() const { return kept; }
    void ClearRendered() { kept.clear(); }
    /// Loopback: sample frames rendered since the start.
    long long RenderedFrames() const { return renderedFrames; }
    /// Finishes the WAV file (also done on destruction). Returns false when none is open, or when
    /// a write or the close failed (then the file is noted as a failed requested output).
    bool CloseOutputFile();

    /// The listener in use (first enabled), or null.
    AudioListener* ActiveListener() const;
    /// Where the listener in use is (the origin without one).
    Vector3 ListenerPosition() const;

    /// Pushes every source's gain, pitch, loop flag and position to the output.
    void LateFrame(World& world) override;
    /// Loopback: renders this frame's share of samples.
    void EndFrame(World& world) override;

private:
    friend class AudioSource;
    friend class AudioListener;
    struct Device;

    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void PlaySource(AudioSource& source);
    void StopSource(AudioSource& source);
    /// Null when the device cannot tell (null output): the source keeps its own clock then.
    int SourceState(const AudioSource& source) const;
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    void SyncAll();
    void SyncSource(AudioSource& source, Vector3 listenerPosition);

    AudioSettings settings;
    AudioOutput output = AudioOutput::Null;
    std::unique_ptr<Device> device;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::vector<float> kept;
    long long renderedFrames = 0;
    long long clockFrames = 0; ///< frames the game clock has asked for so far
    double clockSeconds = 0.0; ///< unscaled seconds of every frame so far
    bool firstSoundLogged = false;
};

} // namespace engine
