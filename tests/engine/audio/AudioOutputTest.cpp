/*
 * Renders audio without a sound card and measures what comes out: level against volume, mixer gain
 * and distance, how long a source counts as playing, the file a headless run writes, and the
 * silent fallback. The fixture tests pull samples through a loopback output with Render, while the
 * file and fallback tests advance time by stepping the harness. Levels are mostly compared as
 * ratios to a reference measured in the same test, which cancels the tone's own level and the
 * panning.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using testing_support::Rms;

// Music and FX are both children of Master, so a source routed to FX passes through two gains.
// SetFloat reaches a group through its exposed parameter name, not the group name.
constexpr const char* MixerJson = R"({
  "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" }, { "name": "FX", "parent": "Master" } ],
  "exposedParameters": [ { "name": "MasterVolume", "group": "Master" },
                         { "name": "MusicVolume", "group": "Music" },
                         { "name": "FXVolume", "group": "FX" } ]
})";

/// The level of 0.1 s of `source` playing alone, measured after the start ramp; then it is stopped
/// and the output allowed to settle.
float Level(engine::AudioService& audio, engine::AudioSource& source) {
    source.Play();
    auto heard = audio.Render(4410);
    source.Stop();
    // Without this the tail of the stopped source could run into the next measurement, which
    // matters most to the cases that expect silence.
    audio.Render(1000);
    return Rms(heard, audio.Channels(), 0, 1000, 4410);
}

class AudioOutputTest : public ::testing::Test {
protected:
    testing_support::EngineHarness h;
    // Has to stay below the harness: members are initialised in declaration order and this one
    // needs its world.
    engine::AudioService& audio = testing_support::InstallLoopback(h.world(), false, false);
    std::shared_ptr<engine::AudioClip> tone = testing_support::SineClip("tone", 1.0f);

    engine::AudioSource& MakeSource(engine::Vector3 position = engine::Vector3(0.0f)) {
        auto& go = h.Create("Source");
        go.transform().SetPosition(position);
        auto& source = go.AddComponent<engine::AudioSource>();
        // Level starts the source itself; a start on awake would add sound outside the measured
        // stretch.
        source.playOnAwake = false;
        source.clip = tone;
        return source;
    }
};

TEST_F(AudioOutputTest, APlayedClipIsHeardAtItsVolumeTimesItsGroupGain) {
    ASSERT_EQ(audio.Output(), engine::AudioOutput::Loopback);
    auto mixer = engine::AudioMixer::Parse("Mixer", MixerJson);
    auto& source = MakeSource();
    const float reference = Level(audio, source);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "audio: the first sound plays (tone)"), 1);
    // A centred mono source is panned into both channels at a little under full level.
    EXPECT_GT(reference, 0.5f * testing_support::SineRms(0.5f));
    EXPECT_LT(reference, 1.01f * testing_support::SineRms(0.5f));

    struct Case {
        float volume;
        float fxDb;
        float masterDb;
        float expected;
    };
    // Gains multiply, so decibels add up along the group chain: volume 0.5 with -6 dB on FX and -6
    // dB on Master gives 0.5 * 10^(-12/20), about 0.126. At -80 dB plain conversion would still
    // leave 0.0001 of the level, but these cases expect true silence.
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, 0.5f},
        {1.0f, -6.0f, 0.0f, std::pow(10.0f, -6.0f / 20.0f)},
        {0.5f, -6.0f, -6.0f, 0.5f * std::pow(10.0f, -12.0f / 20.0f)},
        {1.0f, 6.0f, 0.0f, std::pow(10.0f, 6.0f / 20.0f)},
        {1.0f, -80.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, -80.0f, 0.0f},
    };
    for (const Case& c : cases) {
        source.volume = c.volume;
        source.outputAudioMixerGroup = mixer->FindGroup("FX");
        // Both parameters are set for every case because the mixer is shared and keeps the values
        // of the case before.
        mixer->SetFloat("FXVolume", c.fxDb);
        mixer->SetFloat("MasterVolume", c.masterDb);
        const float level = Level(audio, source);
        if (c.expected == 0.0f)
            EXPECT_LT(level, 1e-6f) << "volume " << c.volume << " fx " << c.fxDb << " master " << c.masterDb;
        else
            EXPECT_NEAR(level / reference, c.expected, 0.01f * c.expected)
                << "volume " << c.volume << " fx " << c.fxDb << " master " << c.masterDb;
    }
}

TEST_F(AudioOutputTest, PositionalSourcesFadeByTheirRollOff) {
    h.Create("Ears").AddComponent<engine::AudioListener>();
    auto& near = MakeSource({0.0f, 0.0f, 1.0f});
    near.spatialBlend = 1.0f;
    near.rolloffMode = engine::AudioRolloffMode::Linear;
    near.maxDistance = 15.0f;
    // Taken at distance 1, where both roll-off modes are still at full level, so one reference
    // serves every case below.
    const float reference = Level(audio, near);
    ASSERT_GT(reference, 0.05f);

    struct Case {
        engine::AudioRolloffMode mode;
        float distance;
        float expected;
    };
    // The linear figures follow (15 - distance) / (15 - 1), held at 1 when nearer: at 8 that is 7
    // / 14 = 0.5, at 11.5 it is 3.5 / 14 = 0.25. The logarithmic one is 1 / distance, so 0.25 at
    // 4.
    const Case cases[] = {
        {engine::AudioRolloffMode::Linear, 0.5f, 1.0f},
        {engine::AudioRolloffMode::Linear, 8.0f, 0.5f},
        {engine::AudioRolloffMode::Linear, 11.5f, 0.25f},
        {engine::AudioRolloffMode::Linear, 14.3f, 0.05f},
        {engine::AudioRolloffMode::Linear, 15.0f, 0.0f},
        {engine::AudioRolloffMode::Linear, 40.0f, 0.0f},
        {engine::AudioRolloffMode::Logarithmic, 4.0f, 0.25f},
    };
    for (const Case& c : cases) {
        auto& source = MakeSource({0.0f, 0.0f, c.distance});
        source.spatialBlend = 1.0f;
        source.rolloffMode = c.mode;
        source.maxDistance = 15.0f;
        const float level = Level(audio, source);
        if (c.expected == 0.0f)
            EXPECT_LT(level, 1e-6f) << "at " << c.distance;
        else
            EXPECT_NEAR(level / reference, c.expected, 0.01f) << "at " << c.distance;
    }

    // Spatial blend 0 ignores the distance altogether.
    auto& flat = MakeSource({0.0f, 0.0f, 40.0f});
    flat.rolloffMode = engine::AudioRolloffMode::Linear;
    // Distance 40 is well past this limit, where the fully spatial source above was silent.
    flat.maxDistance = 15.0f;
    EXPECT_GT(Level(audio, flat), 0.5f * reference);
}

TEST_F(AudioOutputTest, IsPlayingEndsWhenTheClipHasBeenHeard) {
    auto& source = MakeSource();
    source.clip = testing_support::SineClip("short", 0.1f);
    source.Play();
    // Half of the 0.1 s clip, which is 4410 frames long; the next render goes past its end.
    audio.Render(2205);
    EXPECT_TRUE(source.isPlaying());
    audio.Render(4410);
    EXPECT_FALSE(source.isPlaying());

    source.loop = true;
    source.Play();
    // Two clip lengths, so a source that did not loop would have ended.
    audio.Render(8820);
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
}

/// One headless run: a tone from frame 1, `frames` frames of `dt`, written to `wav`.
long long RenderRun(const std::filesystem::path& wav, float dt, int frames) {
    testing_support::EngineHarness h(dt);
    engine::AudioSettings settings = engine::AudioSettingsFor(false, wav.string());
    auto& audio = engine::AudioService::Install(h.world(), settings);
    auto& source = h.Create("Music").AddComponent<engine::AudioSource>();
    source.clip = testing_support::SineClip("tone", 0.5f, 330.0f);
    // The tone lasts 0.5 s and the run about 1.5 s, so it must repeat to fill the file.
    source.loop = true;
    source.Play();
    h.Step(frames);
    // The file has to be finished before the caller reads it back.
    EXPECT_TRUE(audio.CloseOutputFile());
    return audio.RenderedFrames();
}

TEST(AudioOutputFile, FrameLockedRenderingIsExactAndRepeatable) {
    testing_support::TempFolder folder;
    const float dt = 0.0167f; // 736.47 samples a frame at 44.1 kHz
    const int frames = 90;
    const long long first = RenderRun(folder.Path() / "a.wav", dt, frames);
    const long long second = RenderRun(folder.Path() / "b.wav", dt, frames);
    double seconds = 0.0;
    // Summed in double from the float step, as the expected length is rounded once at the end: 90
    // * 736.47 is about 66282 samples, while rounding each frame to 736 would give 66240.
    for (int i = 0; i < frames; ++i) seconds += static_cast<double>(dt);
    EXPECT_EQ(first, std::llround(seconds * 44100.0)) << "no drift from rounding each frame";
    EXPECT_EQ(first, second);

    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    const auto a = read(folder.Path() / "a.wav");
    EXPECT_EQ(a, read(folder.Path() / "b.wav"));
    auto decoded = engine::AudioClip::FromBytes("a.wav", a);
    ASSERT_TRUE(decoded);
    // The clip counts samples per channel, so the stereo file matches the rendered frames without
    // doubling.
    EXPECT_EQ(decoded->samples(), first);
    EXPECT_EQ(decoded->channels(), 2);
    // The tone is in the file, not silence.
    std::int16_t peak = 0;
    for (std::int16_t s : decoded->Data())
        peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(s)));
    EXPECT_GT(peak, 8000);
}

TEST(AudioFallback, NoDeviceGivesTheNullOutputWithOneWarningAndSourcesKeepTime) {
    testing_support::EngineHarness h(0.05f);
    engine::AudioSettings settings;
    // A name that matches no device makes opening fail even on a machine that has sound.
    settings.deviceName = "no such sound card";
    auto& audio = engine::AudioService::Install(h.world(), settings);
    EXPECT_EQ(audio.Output(), engine::AudioOutput::Null);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning, "No audio device could be opened"));

    auto& source = h.Create("Source").AddComponent<engine::AudioSource>();
    source.clip = testing_support::SineClip("quarter", 0.25f);
    source.pitch = 0.5f; // half speed: half a second
    source.Play();
    // Half a second is 10 frames of 0.05 s: after 8 the clip is still running, after 12 it is
    // over, though no output consumes it.
    h.Step(8);
    EXPECT_TRUE(source.isPlaying());
    h.Step(4);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(audio.Render(100).empty());
    EXPECT_FALSE(h.log.Contains(engine::LogLevel::Info, "first sound plays")) << "nothing is heard on no output";

    // Drops the warning from the first install, so the count below belongs to the muted one alone.
    h.log.Clear();
    auto& muted = engine::AudioService::Install(h.world(), engine::AudioSettingsFor(true, ""));
    EXPECT_EQ(muted.Output(), engine::AudioOutput::Null);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning), 0) << "muting is asked for, not a failure";
}

} // namespace
