/*
 * Loads the real sound files and mixer from the assets folder and checks that they are mono, of
 * plausible length, and wired so that the master volume governs both music and effects. It needs
 * the project root as working directory and is skipped elsewhere.
 */
#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The game's clips and mixer as they are packed: every name the game plays must load.
TEST(ShippedAudio, TheGamesClipsAndMixerLoad) {
    if (!std::filesystem::exists("assets/sounds")) GTEST_SKIP() << "run from the project root";
    engine::Assets::Mount("assets");
    struct Case {
        const char* path;
        float minSeconds;
        float maxSeconds;
    };
    const Case cases[] = {
        {"sounds/BackgroundMusic.wav", 8.0f, 16.0f},  {"sounds/NextLevelSound.wav", 0.3f, 3.0f},
        {"sounds/RestartLevelSound.wav", 0.3f, 3.0f}, {"sounds/Destruction1.wav", 0.3f, 3.0f},
        {"sounds/Explode.wav", 0.3f, 3.0f},
    };
    for (const Case& c : cases) {
        auto clip = engine::AudioClip::Load(c.path);
        ASSERT_TRUE(clip) << c.path;
        EXPECT_EQ(clip->channels(), 1) << c.path;
        EXPECT_GE(clip->length(), c.minSeconds) << c.path;
        EXPECT_LE(clip->length(), c.maxSeconds) << c.path;
    }
    auto mixer = engine::AudioMixer::Load("audio/Mixer.json");
    ASSERT_TRUE(mixer);
    float db = 1.0f;
    for (const char* name : {"MasterVolume", "MusicVolume", "FXVolume"})
        EXPECT_TRUE(mixer->GetFloat(name, db)) << name;
    // Gain must include the parent group's level. At -80 dB the plain ratio would still be 0.0001,
    // so the exact 0 shows that this level counts as full silence.
    mixer->SetFloat("MasterVolume", -80.0f);
    EXPECT_EQ(mixer->FindGroup("Music").Gain(), 0.0f);
    EXPECT_EQ(mixer->FindGroup("FX").Gain(), 0.0f);
    engine::Assets::Unmount();
}

} // namespace
