/*
 * Turns WAV or OGG bytes into 16-bit sample clips and shares them by asset path. Load looks in a
 * cache of weak pointers, and on a miss reads the asset and passes it to FromBytes, which decodes
 * through libsndfile using the in-memory callbacks and hands the samples to Create. Create checks
 * the format and builds the clip. Failures are logged and come back as null.
 */
#include "engine/audio/AudioClip.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace engine {

namespace {

// Atomic, so clips built on different threads get different ids; numbering starts at 1.
std::atomic<std::uint64_t> nextClipId{1};

/// libsndfile reads the file from memory through these callbacks.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// Resolves the target from the start, the current position or the end: with 100 bytes, SEEK_END
// and -10 give 90. The end itself is allowed, anything outside is refused and leaves the position
// alone. MemRead relies on position staying within 0..size.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target = f->position + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    if (target < 0 || target > size) return -1;
    f->position = target;
    return f->position;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    // Shortens a read at the end of the data: at position 90 of 100, a request for 50 yields 10,
    // and the next one yields 0, which signals end of file.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, size - f->position);
    if (n > 0) std::memcpy(ptr, f->bytes.data() + f->position, static_cast<std::size_t>(n));
    f->position += n;
    return n;
}

// Fills the write slot of the callback table; the file is opened for reading, so it accepts
// nothing.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

// Weak pointers let a clip die with its last user. The transparent comparator allows lookup by
// string_view without building a string.
std::map<std::string, std::weak_ptr<AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::weak_ptr<AudioClip>, std::less<>> cache;
    return cache;
}

} // namespace

AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int frequency)
    : clipName(std::move(name)), data(std::move(samples)), channelCount(channels), frequencyHz(frequency),
      frameCount(channels > 0 ? static_cast<int>(data.size() / static_cast<std::size_t>(channels)) : 0),
      id(nextClipId.fetch_add(1)) {
    // Drops a trailing partial frame, so the data holds exactly frameCount * channels values: 7
    // stereo samples make 3 frames and keep 6.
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
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        // There is no handle after a failed open, so the message is fetched with null.
        Log::Error("Audio clip " + name + " cannot be read: " + sf_strerror(nullptr));
        return nullptr;
    }
    // Checked before the buffer is sized from these header values. The limit of 2^28 frames also
    // keeps the count within the int that the clip stores; at two channels it means at most 1 GiB
    // of samples.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0 ||
        info.frames > (1LL << 28)) {
        sf_close(sf);
        Log::Error("Audio clip " + name + ": " + std::to_string(info.channels) +
                   " channels is not supported (1 or 2) or the file is too long");
        return nullptr;
    }
    // Float sources are scaled to full range instead of being clipped at ±1 sample steps.
    sf_command(sf, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) *
                                      static_cast<std::size_t>(info.channels));
    sf_count_t read = sf_readf_short(sf, samples.data(), info.frames);
    sf_close(sf);
    // Fewer frames may be decoded than the header promises; the unread tail is cut so it does not
    // play as silence. 900 of 1000 stereo frames leave 1800 samples.
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) *
                   static_cast<std::size_t>(info.channels));
    return Create(std::move(name), std::move(samples), info.channels, info.samplerate);
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
    auto& cache = Cache();
    // An entry may outlive its clip; lock then gives null and the file is loaded again,
    // overwriting the entry.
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
    // Failures are not cached, so a later call tries again. The key is the path exactly as passed.
    if (clip) cache[std::string(path)] = clip;
    return clip;
}

} // namespace engine
