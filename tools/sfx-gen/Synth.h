#pragma once
// A tiny offline synthesiser for the game's sound effects and music: a mono float buffer that
// tones (sine, square, bell) and filtered noise are mixed into with simple envelopes, then
// normalised and written as a 16-bit PCM WAV. Everything is computed, nothing is sampled, and the
// noise comes from a fixed-seed generator so the files come out the same on every run.
//
//   Synth s(22050, 1.5f);
//   s.Tone(Synth::Wave::Sine, 440.0f, 0.0f, 0.5f, 0.8f, 0.01f, 0.2f);
//   s.Normalize(0.9f);
//   s.WriteWav("assets/sounds/Beep.wav");
#include <cstdint>
#include <filesystem>
#include <vector>

class Synth {
public:
    enum class Wave { Sine, Square, Triangle, Bell };

    /// A silent buffer of `seconds` at `rate` samples per second.
    Synth(int rate, float seconds);

    /// Mixes a note in: `start` and `duration` in seconds, `gain` peak, linear `attack` and a
    /// release that reaches zero at the note's end; in between the level decays exponentially
    /// with time constant `decay` seconds (0: held).
    void Tone(Wave wave, float frequency, float start, float duration, float gain, float attack, float decay);
    /// A tone whose frequency glides exponentially from `from` to `to` Hz over its duration.
    void Sweep(float from, float to, float start, float duration, float gain, float decay);
    /// Low-passed white noise (`cutoff` Hz, one-pole) with the same envelope as Tone.
    void Noise(float start, float duration, float gain, float attack, float decay, float cutoff);

    /// Scales so that the loudest sample is `peak` (0..1).
    void Normalize(float peak);
    /// Writes a 16-bit PCM mono WAV. Returns false when the file cannot be written.
    bool WriteWav(const std::filesystem::path& path) const;

    int Rate() const { return rate; }
    float Seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(rate); }

private:
    /// 0..1 envelope value `t` seconds into a note of `duration`.
    static float Envelope(float t, float duration, float attack, float decay);
    /// Next value of the fixed-seed noise generator, in [-1, 1].
    float NextNoise();

    int rate;
    std::vector<float> samples;
    std::uint32_t noiseState = 0x1234567u;
};
