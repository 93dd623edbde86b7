/*
 * These tests build WAV files in memory and check how audio clips decode, refuse and share them.
 * The Put helpers append little-endian numbers, Wav uses them to write a header and predictable
 * samples, and the tests pass the bytes on directly or through a mounted folder. The fixture
 * silences the console and captures the log, because a refused clip is reported as an empty result
 * plus a logged error.
 */
#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Appends the lowest byte first, as WAV requires: 44100 is 0xAC44 and becomes 44 AC 00 00 in hex.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

/// A 16-bit PCM WAV file of `frames` frames, sample value i in frame i.
std::vector<std::uint8_t> Wav(int channels, int rate, int frames) {
    std::vector<std::uint8_t> out;
    // Two bytes per sample: 11025 stereo frames take 11025 * 2 * 2 = 44100 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    for (char c : std::string("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size leaves out its own first 8 bytes, so a 44-byte header counts as 36.
    Put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(channels));
    Put32(out, static_cast<std::uint32_t>(rate));
    Put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, dataBytes);
    // Both channels of a frame get the frame's index, so a test can tell from a value which frame
    // it came from.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) Put16(out, static_cast<std::uint16_t>(f));
    return out;
}

class AudioClipTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetConsoleEnabled(false); }
    // The console switch is global, so it has to be turned on again for later tests.
    void TearDown() override { engine::Log::SetConsoleEnabled(true); }
    engine::LogCapture log;
};

TEST_F(AudioClipTest, DecodesWavBytesWithTheirLength) {
    auto clip = engine::AudioClip::FromBytes("stereo", Wav(2, 22050, 11025));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), 11025);
    // 11025 frames at 22050 per second last half a second. Samples are counted per channel,
    // whereas Data holds all channels, hence 22050 values.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    ASSERT_EQ(clip->Data().size(), 22050u);
    // Data is interleaved, so index 601 is the second channel of frame 300.
    EXPECT_EQ(clip->Data()[2 * 300 + 1], 300);
}

TEST_F(AudioClipTest, RefusesWhatItCannotPlay) {
    std::vector<std::uint8_t> garbage(200, 0x5A);
    EXPECT_FALSE(engine::AudioClip::FromBytes("garbage", garbage));
    auto truncated = Wav(1, 22050, 100);
    // Cuts the file right after the size field of the format chunk, so the format itself is
    // missing.
    truncated.resize(20);
    EXPECT_FALSE(engine::AudioClip::FromBytes("truncated", truncated));
    EXPECT_FALSE(engine::AudioClip::FromBytes("surround", Wav(3, 22050, 100)));
    EXPECT_FALSE(engine::AudioClip::Create("zero rate", {1, 2, 3}, 1, 0));
    // One error for each of the four refusals, so none is silent and none is logged twice.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 4);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "surround"));
}

TEST_F(AudioClipTest, LoadsFromThePackedAssetsAndSharesTheClip) {
    testing_support::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "sounds");
    const auto bytes = Wav(1, 44100, 4410);
    std::ofstream(folder.Path() / "sounds/beep.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    engine::Assets::Mount(folder.Path().string());

    auto first = engine::AudioClip::Load("sounds/beep.wav");
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->length(), 0.1f);
    EXPECT_EQ(first->name(), "sounds/beep.wav");
    // The second load must return the same clip, not an equal copy.
    EXPECT_EQ(engine::AudioClip::Load("sounds/beep.wav"), first);

    EXPECT_FALSE(engine::AudioClip::Load("sounds/missing.wav"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "sounds/missing.wav"));
    // The fixture does not unmount, so the test does it before its folder is deleted.
    engine::Assets::Unmount();
}

} // namespace
