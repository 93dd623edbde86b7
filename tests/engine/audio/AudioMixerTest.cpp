/*
 * Parses a small three-group mixer from JSON text and checks the linear gains that come out of its
 * decibel volumes, with Music and FX both under Master. Values go in through exposed parameter
 * names and come out either as clamped decibels from GetFloat or as a gain from a group handle,
 * which multiplies in the parents' gains. The last test feeds Parse broken documents and reads the
 * captured log for the reason.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr const char* MixerJson = R"({
  "groups": [
    { "name": "Master", "volume": 0 },
    { "name": "Music", "parent": "Master", "volume": 0 },
    { "name": "FX", "parent": "Master", "volume": -6 }
  ],
  "exposedParameters": [
    { "name": "MasterVolume", "group": "Master" },
    { "name": "MusicVolume", "group": "Music" },
    { "name": "FXVolume", "group": "FX" }
  ]
})";

TEST(AudioMixer, GroupGainsMultiplyDownTheTree) {
    auto mixer = engine::AudioMixer::Parse("Mixer", MixerJson);
    ASSERT_TRUE(mixer);
    // The handles are taken before the volumes change and read again afterwards, so a group must
    // work out its gain at the time of the call. With Master at -20 dB, FX goes from about 0.501
    // to 0.1 * 0.501 = 0.0501.
    auto music = mixer->FindGroup("Music");
    auto fx = mixer->FindGroup("FX");
    ASSERT_TRUE(music);
    EXPECT_EQ(fx.name(), "FX");
    EXPECT_NEAR(fx.Gain(), std::pow(10.0f, -6.0f / 20.0f), 1e-5);

    ASSERT_TRUE(mixer->SetFloat("MasterVolume", -20.0f));
    EXPECT_NEAR(music.Gain(), 0.1f, 1e-5);
    EXPECT_NEAR(fx.Gain(), 0.1f * std::pow(10.0f, -6.0f / 20.0f), 1e-5);

    float value = 0.0f;
    ASSERT_TRUE(mixer->GetFloat("FXVolume", value));
    EXPECT_FLOAT_EQ(value, -6.0f);
    EXPECT_FALSE(mixer->GetFloat("Nope", value));
    EXPECT_FALSE(mixer->SetFloat("Nope", 0.0f));
    EXPECT_FALSE(mixer->FindGroup("Nope"));
    // A group that belongs to no mixer has unit gain, so it leaves a level unchanged.
    EXPECT_FLOAT_EQ(engine::AudioMixerGroup().Gain(), 1.0f);
}

TEST(AudioMixer, TheFloorSilencesAndValuesAreClamped) {
    auto mixer = engine::AudioMixer::Parse("Mixer", MixerJson);
    ASSERT_TRUE(mixer);
    mixer->SetFloat("MusicVolume", -80.0f);
    // The comparison is exact because -80 dB counts as silence; the plain formula would still give
    // 0.0001.
    EXPECT_EQ(mixer->FindGroup("Music").Gain(), 0.0f);
    EXPECT_GT(mixer->FindGroup("FX").Gain(), 0.4f) << "a sibling keeps its gain";

    mixer->SetFloat("MusicVolume", -500.0f);
    float value = 0.0f;
    mixer->GetFloat("MusicVolume", value);
    EXPECT_FLOAT_EQ(value, -80.0f);
    mixer->SetFloat("MusicVolume", 90.0f);
    mixer->GetFloat("MusicVolume", value);
    EXPECT_FLOAT_EQ(value, 20.0f);
    // NaN is refused instead of clamped, and the 20 dB stored just before must survive.
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", std::nanf("")));
    mixer->GetFloat("MusicVolume", value);
    EXPECT_FLOAT_EQ(value, 20.0f);

    mixer->SetFloat("MasterVolume", -80.0f);
    EXPECT_EQ(mixer->FindGroup("FX").Gain(), 0.0f) << "silencing a parent silences its children";
}

TEST(AudioMixer, MalformedFilesAreRefusedWithAMessage) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {R"({"groups": []})", "non-empty array"},
        {R"({"groups": [{"volume": 0}]})", "needs a \"name\""},
        {R"({"groups": [{"name": "FX", "parent": "Master"}, {"name": "Master"}]})",
         "must be listed before it"},
        {R"({"groups": [{"name": "Master", "volume": "loud"}]})", "\"volume\" must be a number"},
        {R"({"groups": [{"name": "Master"}], "exposedParameters": [{"name": "V", "group": "FX"}]})",
         "no group"},
        {R"({"groups": [{"name": "Master"}], "exposedParameters": [{"name": "V", "group": "Master"},
             {"name": "V", "group": "Master"}]})",
         "exposed twice"},
    };
    // The errors are expected, so they are kept off the console until the loop ends.
    engine::Log::SetConsoleEnabled(false);
    for (const Case& c : cases) {
        // A fresh capture for each case keeps an earlier case's message from satisfying a later
        // check.
        engine::LogCapture log;
        EXPECT_FALSE(engine::AudioMixer::Parse("bad.json", c.json)) << c.json;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bad.json")) << c.json;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.message)) << c.json;
    }
    engine::Log::SetConsoleEnabled(true);
}

} // namespace
