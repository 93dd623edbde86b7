/*
 * Builds shared 16-bit clips from asset paths, whole files in memory or raw samples. Load passes
 * the file's bytes to FromBytes, which decodes them and hands the samples to Create, where
 * unsupported formats are refused; a failure at any of these steps is logged and comes back as
 * null. Load also keeps weak references in a process-wide map, so a clip dies with its last
 * outside holder and the next load decodes it again.
 */
#include "engine/audio/AudioClip.h"

#include "engine/assets/Assets.h"
#include "engine/audio/detail/AudioDecoder.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace engine {

namespace {

// Ids are not reused, so a clip loaded again after its release counts as a new one.
std::atomic<std::uint64_t> nextClipId{1};

std::map<std::string, std::weak_ptr<AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::weak_ptr<AudioClip>, std::less<>> cache;
    return cache;
}

} // namespace

// Members are initialised in declaration order, so frameCount reads data after the samples have
// moved in.
AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int frequency)
    : clipName(std::move(name)), data(std::move(samples)), channelCount(channels), frequencyHz(frequency),
      frameCount(channels > 0 ? static_cast<int>(data.size() / static_cast<std::size_t>(channels)) : 0),
      id(nextClipId.fetch_add(1)) {
    // Drops a trailing partial frame: 7 samples in 2 channels make 3 frames, so 6 samples stay.
    data.resize(static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(std::max(channels, 0)));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<std::int16_t> samples,
                                             int channels, int frequency) {
    if (channels < 1 || channels > 2 || frequency <= 0) {
        Log::Error("Audio clip " + name + ": " + std::to_string(channels) + " channels at " +
                   std::to_string(frequency) + " Hz is not supported (1 or 2 channels, a positive rate)");
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    std::string problem;
    std::optional<detail::DecodedAudio> decoded = detail::DecodeAudio(bytes, problem);
    if (!decoded) {
        Log::Error("Audio clip " + name + problem);
        return nullptr;
    }
    return Create(std::move(name), std::move(decoded->samples), decoded->channels, decoded->frequency);
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end())
        if (auto clip = it->second.lock()) return clip;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = Assets::ReadBytes(path);
    } catch (const std::exception& e) {
        Log::Error("Audio clip " + std::string(path) + " cannot be loaded: " + e.what());
        return nullptr;
    }
    auto clip = FromBytes(std::string(path), bytes);
    // A failed load is not remembered, so the next call tries again.
    if (clip) cache[std::string(path)] = clip;
    return clip;
}

} // namespace engine
