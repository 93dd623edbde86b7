// The sound file decoder of builds without libsndfile (the browser): RIFF WAVE with integer PCM
// of 8, 16, 24 or 32 bits or 32-bit float, read from memory.
#include "engine/audio/detail/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::detail {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kMaxFrames = std::size_t{1} << 28;

// Assembled byte by byte, so the pointer needs no alignment and the host's byte order doesn't
// matter. Widening first keeps the shift by 24 unsigned.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

/// One sample of `bits` bits (little-endian) as 16-bit PCM.
std::int16_t ToPcm16(const std::uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float value;
        std::memcpy(&value, p, sizeof value);
        // NaN would pass through clamp unchanged and has no integer value to round to, so it
        // becomes silence, as do the infinities.
        if (!std::isfinite(value)) value = 0.0f;
        // Scaling by 32767 keeps +1.0 in range: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
        // 16384.
        return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    }
    switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 8: return static_cast<std::int16_t>((p[0] - 128) << 8);
    case 16: return static_cast<std::int16_t>(ReadU16(p));
    // Keeps the upper two bytes and drops the lowest: 0x123456 becomes 0x1234.
    case 24: return static_cast<std::int16_t>(p[1] | p[2] << 8);
    // Only 32-bit integers get here, because DecodeAudio turns away other widths first.
    default: return static_cast<std::int16_t>(p[2] | p[3] << 8);
    }
}

} // namespace

std::optional<DecodedAudio> DecodeAudio(std::span<const std::uint8_t> bytes, std::string& problem) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        problem = " cannot be read: not a RIFF WAVE file";
        return std::nullopt;
    }
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t frequency = 0;
    bool haveFormat = false;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    // Needs a whole 8-byte chunk header, which also keeps bytes.size() - body below from going
    // under zero.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint8_t* chunk = bytes.data() + at;
        std::size_t size = ReadU32(chunk + 4);
        std::size_t body = at + 8;
        std::size_t available = std::min(size, bytes.size() - body); // a short last chunk is read as far as it goes
        // The fields read here end 16 bytes into the body; a shorter format chunk is passed over
        // like an unknown one.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            frequency = ReadU32(chunk + 12);
            bits = ReadU16(chunk + 22);
            // The extensible form holds the real format code in the first two bytes of its
            // subformat field, 24 bytes into the body, hence the 26 bytes required.
            if (format == kFormatExtensible && available >= 26) format = ReadU16(chunk + 8 + 24);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = bytes.subspan(body, available);
            haveData = true;
        }
        // Chunks are padded to an even length that the size field leaves out: a size of 5 moves on
        // by 6 bytes.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) {
        problem = " cannot be read: no format or data chunk";
        return std::nullopt;
    }
    bool isFloat = format == kFormatFloat;
    bool supported = (format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (isFloat && bits == 32);
    if (!supported || frequency == 0) {
        problem = " cannot be read: only PCM (8/16/24/32-bit) or 32-bit float WAV is supported";
        return std::nullopt;
    }
    std::size_t frameBytes = std::size_t{channels} * (bits / 8);
    // Zero channels would divide by zero here; the count becomes 0 and the channel check below
    // rejects the file. A partial last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
    std::size_t frames = frameBytes ? data.size() / frameBytes : 0;
    if (channels < 1 || channels > 2 || frames > kMaxFrames) {
        problem = ": " + std::to_string(channels) + " channels is not supported (1 or 2) or the file is too long";
        return std::nullopt;
    }
    DecodedAudio decoded;
    decoded.channels = channels;
    decoded.frequency = static_cast<int>(frequency);
    decoded.samples.resize(frames * channels);
    for (std::size_t i = 0; i < decoded.samples.size(); ++i)
        decoded.samples[i] = ToPcm16(data.data() + i * (bits / 8), bits, isFloat);
    return decoded;
}

} // namespace engine::detail
