/*
 * Builds a sound by adding notes, glides and filtered noise into one mono float buffer, then packs
 * it as a WAV. Tone, Sweep and Noise turn seconds into sample positions and share Envelope for
 * loudness, so layers may overlap and sum beyond 1. Normalize therefore belongs after the last
 * layer and before WriteWav, which clips what is still too loud. Noise also advances a generator
 * state kept in the object, so the order of Noise calls changes the result.
 */
#include "tools/sfx-gen/Synth.h"

#include "engine/storage/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

namespace {
constexpr double TwoPi = 6.283185307179586;
/// Notes stop with a short fade instead of a click.
constexpr float Release = 0.02f;

// Low byte first, as RIFF requires, whatever the host's byte order: 22050 (0x5622) goes out as 22
// 56 00 00.
void Put32(std::ostream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}
void Put16(std::ostream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
} // namespace

Synth::Synth(int sampleRate, float seconds)
    : rate(sampleRate), samples(static_cast<std::size_t>(std::lround(seconds * sampleRate)), 0.0f) {}

float Synth::Envelope(float t, float duration, float attack, float decay) {
    if (t < 0.0f || t >= duration) return 0.0f;
    float level = attack > 0.0f && t < attack ? t / attack : 1.0f;
    if (decay > 0.0f) level *= std::exp(-std::max(0.0f, t - attack) / decay);
    // The fade multiplies the decayed level: 0.01 s before the end it halves it. A note shorter
    // than Release starts already inside the fade and never reaches full level.
    const float left = duration - t;
    if (left < Release) level *= left / Release;
    return level;
}

float Synth::NextNoise() {
    noiseState = noiseState * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly; dividing by 2^23 gives 0 to just under 2, and
    // subtracting 1 centres that on zero.
    return static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

void Synth::Tone(Wave wave, float frequency, float start, float duration, float gain, float attack,
                 float decay) {
    const long first = std::lround(start * rate);
    const long count = std::lround(duration * rate);
    for (long i = 0; i < count; ++i) {
        const long at = first + i;
        // Samples outside the buffer are dropped, so a note may overrun the end and is simply cut
        // there.
        if (at < 0 || at >= static_cast<long>(samples.size())) continue;
        const double t = static_cast<double>(i) / rate;
        const double phase = TwoPi * frequency * t;
        double v = 0.0;
        switch (wave) {
        case Wave::Sine:
            v = std::sin(phase);
            break;
        // A softened square: odd harmonics 1, 3, 5 only, so the low tones do not buzz.
        case Wave::Square:
            v = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
            break;
        case Wave::Triangle:
            v = std::sin(phase) - std::sin(3 * phase) / 9 + std::sin(5 * phase) / 25;
            break;
        // A bell: the fundamental plus an inharmonic partial that dies away fast.
        case Wave::Bell:
            v = std::sin(phase) + 0.5 * std::sin(2.76 * phase) * std::exp(-t / 0.08) +
                0.25 * std::sin(5.4 * phase) * std::exp(-t / 0.04);
            break;
        }
        samples[static_cast<std::size_t>(at)] +=
            gain * static_cast<float>(v) * Envelope(static_cast<float>(t), duration, attack, decay);
    }
}

void Synth::Sweep(float from, float to, float start, float duration, float gain, float decay) {
    const long first = std::lround(start * rate);
    const long count = std::lround(duration * rate);
    double phase = 0.0;
    for (long i = 0; i < count; ++i) {
        const long at = first + i;
        const double t = static_cast<double>(i) / rate;
        const double f = from * std::pow(to / from, t / duration);
        // Phase is summed step by step because the frequency keeps changing; sin(TwoPi * f * t)
        // would bend the pitch wrongly. Halfway from 330 to 660 Hz, f is about 467. Both ends must
        // be above zero for the ratio to work.
        phase += TwoPi * f / rate;
        if (at < 0 || at >= static_cast<long>(samples.size())) continue;
        samples[static_cast<std::size_t>(at)] += gain * static_cast<float>(std::sin(phase)) *
                                                 Envelope(static_cast<float>(t), duration, 0.005f, decay);
    }
}

void Synth::Noise(float start, float duration, float gain, float attack, float decay, float cutoff) {
    const long first = std::lround(start * rate);
    const long count = std::lround(duration * rate);
    // Share of the gap to the input closed per sample: 400 Hz at a rate of 22050 gives about
    // 0.108. A higher cutoff brings it nearer 1, which filters less.
    const float a = 1.0f - std::exp(static_cast<float>(-TwoPi) * cutoff / static_cast<float>(rate));
    float low = 0.0f;
    float lower = 0.0f;
    for (long i = 0; i < count; ++i) {
        low += a * (NextNoise() - low);
        lower += a * (low - lower); // two poles: a darker rumble
        const long at = first + i;
        if (at < 0 || at >= static_cast<long>(samples.size())) continue;
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        samples[static_cast<std::size_t>(at)] += gain * lower * Envelope(t, duration, attack, decay);
    }
}

void Synth::Normalize(float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // A silent or empty buffer stays as it is, avoiding a division by zero.
    if (loudest <= 0.0f) return;
    for (float& s : samples) s *= peak / loudest;
}

bool Synth::WriteWav(const std::filesystem::path& path) const {
    std::ostringstream out(std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, static_cast<std::uint32_t>(rate));
    Put32(out, static_cast<std::uint32_t>(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (float s : samples) {
        // Clamping first keeps the value within 16 bits; without it 1.1 would become 36044 and
        // wrap to a negative sample.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    // Through a temporary and a rename: a failed run leaves the old sound, never a torn one.
    return !engine::AtomicFile::Write(path, out.str()).has_value();
}
