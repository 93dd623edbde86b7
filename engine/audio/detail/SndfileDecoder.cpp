// The sound file decoder over libsndfile, reading the file from memory.
#include "engine/audio/detail/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace engine::detail {

namespace {

/// libsndfile reads the file from memory through these callbacks.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// Moves the read position to an offset from the start, the current position or the end. The end
// itself is a valid target; anything outside 0 to size returns -1 and leaves the position as it
// was, which keeps the range MemRead relies on.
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
    // Near the end this gives a short count: with 100 bytes, position 90 and a request for 32, n
    // is 10, and at the end it is 0.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, size - f->position);
    if (n > 0) std::memcpy(ptr, f->bytes.data() + f->position, static_cast<std::size_t>(n));
    f->position += n;
    return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

} // namespace

std::optional<DecodedAudio> DecodeAudio(std::span<const std::uint8_t> bytes, std::string& problem) {
    // libsndfile keeps a pointer to this object and calls back through it, so it must stay alive
    // until sf_close.
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        // No handle exists after a failed open, so the null argument asks for the library's last
        // global error.
        problem = std::string(" cannot be read: ") + sf_strerror(nullptr);
        return std::nullopt;
    }
    // Checked before anything is allocated: the frame limit caps the buffer at 2^28 * 2 samples.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0 ||
        info.frames > (1LL << 28)) {
        sf_close(sf);
        problem = ": " + std::to_string(info.channels) +
                  " channels is not supported (1 or 2) or the file is too long";
        return std::nullopt;
    }
    // Float sources are scaled to full range instead of being clipped at ±1 sample steps.
    sf_command(sf, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    DecodedAudio decoded;
    decoded.channels = info.channels;
    decoded.frequency = info.samplerate;
    decoded.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t read = sf_readf_short(sf, decoded.samples.data(), info.frames);
    sf_close(sf);
    // The header's frame count may be more than could be decoded, so the buffer shrinks to what
    // was read. 900 of 1000 stereo frames leave 1800 samples.
    decoded.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) *
                           static_cast<std::size_t>(info.channels));
    return decoded;
}

} // namespace engine::detail
