#pragma once
// Inside the audio service only: turns the bytes of a sound file into 16-bit PCM for a clip. The
// build picks the decoder (SndfileDecoder.cpp: libsndfile, WAV/OGG/FLAC and the rest it reads).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::detail {

struct DecodedAudio {
    std::vector<std::int16_t> samples; ///< interleaved
    int channels = 0;
    int frequency = 0;
};

/// The decoded sound of 1 or 2 channels, or nullopt with `problem` set to the end of the clip's
/// error line (": ..." or " cannot be read: ..."), which the caller prefixes with the clip's name.
std::optional<DecodedAudio> DecodeAudio(std::span<const std::uint8_t> bytes, std::string& problem);

} // namespace engine::detail
