#pragma once
// Helpers for audio tests: clips made in code, a loopback renderer in the world, and level
// measurements of what was rendered.
//
//   auto& audio = testing_support::InstallLoopback(h.world());
//   source.clip = testing_support::SineClip("tone", 0.5f);
//   source.Play();
//   auto heard = audio.Render(4410);
//   float level = testing_support::Rms(heard, audio.Channels(), 0, 1000, 4410);
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioService.h"
#include "engine/core/World.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

/// A mono sine clip: `seconds` long at `frequency` Hz, peak `amplitude` (0..1 of full scale).
inline std::shared_ptr<engine::AudioClip> SineClip(std::string name, float seconds, float frequency = 440.0f,
                                                   float amplitude = 0.5f, int rate = 22050) {
    const int frames = static_cast<int>(std::lround(seconds * rate));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            std::lround(32767.0 * amplitude * std::sin(2.0 * 3.14159265358979 * frequency * i / rate)));
    return engine::AudioClip::Create(std::move(name), std::move(samples), 1, rate);
}

/// Adds a loopback AudioService (stereo 44.1 kHz) to `world`.
inline engine::AudioService& InstallLoopback(engine::World& world, bool keepRendered = false,
                                             bool renderEachFrame = true) {
    engine::AudioSettings settings;
    settings.output = engine::AudioOutput::Loopback;
    settings.keepRendered = keepRendered;
    settings.renderEachFrame = renderEachFrame;
    return engine::AudioService::Install(world, settings);
}

/// Root mean square of one channel of interleaved samples over frames [from, to).
inline float Rms(const std::vector<float>& samples, int channels, int channel, long long from, long long to) {
    const long long frames = static_cast<long long>(samples.size()) / channels;
    if (to > frames) to = frames;
    if (from < 0) from = 0;
    if (to <= from) return 0.0f;
    double sum = 0.0;
    for (long long f = from; f < to; ++f) {
        const double v = samples[static_cast<std::size_t>(f * channels + channel)];
        sum += v * v;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

/// RMS of a sine of peak `amplitude`.
inline float SineRms(float amplitude) {
    return amplitude / std::sqrt(2.0f);
}

} // namespace testing_support
