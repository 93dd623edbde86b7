#pragma once
// A sound loaded into memory: 16-bit samples, interleaved when there are two channels. Clips come
// from the packed assets (WAV or OGG) and are shared: loading the same path twice while the first
// clip is still in use gives the same clip.
//
//   std::shared_ptr<engine::AudioClip> boom = engine::AudioClip::Load("sounds/Explode.wav");
//   if (boom) source.clip = boom;                  // null (with an error log) when it cannot be read
//   float seconds = boom->length();
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    /// The clip at `path` in the packed assets, decoded once and shared while in use. Null, with an
    /// error log naming the path, when the file is missing or not a readable WAV/OGG of 1 or 2 channels.
    static std::shared_ptr<AudioClip> Load(std::string_view path);
    /// Decodes a whole WAV or OGG file held in memory. Null, with an error log, when it cannot.
    static std::shared_ptr<AudioClip> FromBytes(std::string name, std::span<const std::uint8_t> bytes);
    /// A clip made in code: `samples` interleaved, `channels` 1 or 2. Null, with an error log, for
    /// a bad channel count or frequency.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<std::int16_t> samples,
                                             int channels, int frequency);

    /// The asset path or the name given at creation.
    const std::string& name() const { return clipName; }
    /// Duration in seconds at pitch 1.
    float length() const { return frequencyHz > 0 ? static_cast<float>(frameCount) / frequencyHz : 0.0f; }
    /// Number of sample frames (one sample per channel each).
    int samples() const { return frameCount; }
    int channels() const { return channelCount; }
    /// Sample frames per second.
    int frequency() const { return frequencyHz; }
    /// The interleaved 16-bit samples.
    std::span<const std::int16_t> Data() const { return data; }
    /// Unique per process: the audio device keys its uploaded buffers by it.
    std::uint64_t Id() const { return id; }

    AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int frequency);

private:
    std::string clipName;
    std::vector<std::int16_t> data;
    int channelCount;
    int frequencyHz;
    int frameCount;
    std::uint64_t id;
};

} // namespace engine
