/*
 * Checks the game's sound manager: named sounds played through pools of reusable player objects,
 * and volume settings that go to both the mixer and the stored settings. A play takes a player
 * from its pool, places it under the given parent or the manager, and gives it back after one clip
 * length, whatever its loop flag or pitch. Most tests read pool counts and source fields, while
 * the loopback tests measure the rendered output. Stored settings are shared by the whole process,
 * so the fixture closes them around each test.
 */
#include "audio/SoundManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Random.h"
#include "engine/storage/StoredSettings.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testing_support::Rms;

// Music and FX hang under Master, and the exposed parameter names are the same strings as the
// stored settings keys, so one key serves for both lookups in the volume tests.
constexpr const char* MixerJson = R"({
  "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" }, { "name": "FX", "parent": "Master" } ],
  "exposedParameters": [ { "name": "MasterVolume", "group": "Master" },
                         { "name": "MusicVolume", "group": "Music" },
                         { "name": "FXVolume", "group": "FX" } ]
})";

// Both variances are zero, so volume and pitch can be compared with exact values.
Sound MakeSound(std::string name, std::shared_ptr<engine::AudioClip> clip, int minPool = 0, int maxPool = 4) {
    Sound s;
    s._name = std::move(name);
    s._clip = std::move(clip);
    s._minPoolSize = minPool;
    s._maxPoolSize = maxPool;
    s._volumeVariance = 0.0f;
    s._pitchVariance = 0.0f;
    return s;
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values stored by an earlier test would otherwise be restored by the next manager's
        // start.
        engine::StoredSettings::Close();
        engine::Random::InitState(7);
    }
    void TearDown() override { engine::StoredSettings::Close(); }

    /// A manager made the way a scene makes one: fields first, then creation.
    SoundManager& MakeManager(std::vector<Sound> sounds) {
        auto& go = h.Create("SoundManager");
        go.SetActive(false);
        auto& manager = go.AddComponent<SoundManager>();
        manager._sounds = std::move(sounds);
        // The mixer must be set before activation too, since the manager writes the restored
        // volumes to it on its first frame.
        manager._masterMixer = mixer;
        go.SetActive(true);
        return manager;
    }
    /// The manager's player objects that still exist.
    static int Players(SoundManager& m) { return m.transform().childCount(); }

    testing_support::EngineHarness h;
    // GoogleTest builds a new fixture for each test, so each one gets a freshly parsed mixer and
    // no volume carries over.
    std::shared_ptr<engine::AudioMixer> mixer = engine::AudioMixer::Parse("Mixer", MixerJson);
};

TEST_F(SoundManagerTest, PoolsArePrefilledAndGrowOnDemandThenTrimToTheirMaximum) {
    auto& m = MakeManager({MakeSound("Hit", testing_support::SineClip("hit", 0.2f), 2, 3)});
    EXPECT_TRUE(m.IsReady());
    EXPECT_EQ(SoundManager::Instance.Get(), &m);
    auto& pool = *m._sounds[0]._pool;
    EXPECT_EQ(pool.CountAll(), 2);
    EXPECT_EQ(pool.CountInactive(), 2);
    ASSERT_EQ(Players(m), 2);
    EXPECT_FALSE(m.transform().GetChild(0)->gameObject().activeSelf()) << "idle players are disabled";
    EXPECT_EQ(m.transform().GetChild(0)->gameObject().GetName(), "Hit");

    h.Step();
    // Two players are prefilled, and three more are made for the plays that find the pool empty.
    // The maximum of 3 does not limit how many sound at once.
    for (int i = 0; i < 5; ++i) m.PlaySound("Hit", engine::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pool.CountAll(), 5);
    EXPECT_EQ(pool.CountActive(), 5);
    EXPECT_EQ(Players(m), 5);

    // 0.25 s is just past the 0.2 s clip, so all five have come back: three are kept and two
    // destroyed.
    h.StepSeconds(0.25f);
    EXPECT_EQ(pool.CountInactive(), 3);
    EXPECT_EQ(pool.CountAll(), 3);
    EXPECT_EQ(Players(m), 3) << "players beyond the maximum are destroyed";
}

TEST_F(SoundManagerTest, AnUnknownNameDoesNothingAndSaysNothing) {
    auto& m = MakeManager({MakeSound("Hit", testing_support::SineClip("hit", 0.2f), 1, 1)});
    h.Step();
    h.log.Clear();
    // Names are matched with their case, so "hit" does not find "Hit".
    m.PlaySound("hit", engine::Vector3(0.0f));
    m.PlaySound("Missing", engine::Vector3(0.0f));
    EXPECT_EQ(m._sounds[0]._pool->CountActive(), 0);
    EXPECT_TRUE(h.log.Lines().empty());
}

TEST_F(SoundManagerTest, PlayersArePlacedFollowTheirParentAndComeHome) {
    Sound flat = MakeSound("Music", testing_support::SineClip("music", 0.2f));
    flat._is3d = false;
    flat._loop = true;
    flat._mixerGroup = mixer->FindGroup("Music");
    Sound boom = MakeSound("Boom", testing_support::SineClip("boom", 0.2f));
    boom._volume = 0.6f;
    boom._pitch = 0.8f;
    auto& m = MakeManager({std::move(flat), std::move(boom)});
    h.Step();

    auto& carrier = h.Create("Carrier");
    carrier.transform().SetPosition({10.0f, 0.0f, 0.0f});
    // The position is a world position even with a parent: the player ends up at x = 4 although
    // the carrier stands at 10.
    m.PlaySound("Boom", {4.0f, 5.0f, 6.0f}, &carrier.transform());
    m.PlaySound("Music", {0.0f, 0.0f, 0.0f});
    auto* boomSource = carrier.GetComponentInChildren<engine::AudioSource>();
    ASSERT_NE(boomSource, nullptr);
    EXPECT_EQ(boomSource->transform().position(), engine::Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_FLOAT_EQ(boomSource->spatialBlend, 1.0f);
    EXPECT_EQ(boomSource->rolloffMode, engine::AudioRolloffMode::Linear);
    // The test sets no distance, so 15 is the default a sound plays with.
    EXPECT_FLOAT_EQ(boomSource->maxDistance, 15.0f);
    EXPECT_FLOAT_EQ(boomSource->volume, 0.6f);
    EXPECT_FLOAT_EQ(boomSource->pitch, 0.8f);
    EXPECT_TRUE(boomSource->isPlaying());

    // The player keeps its offset from the carrier, 4 - 10 = -6, so moving the carrier to 20 takes
    // it to 14.
    carrier.transform().SetPosition({20.0f, 0.0f, 0.0f});
    EXPECT_EQ(boomSource->transform().position(), engine::Vector3(14.0f, 5.0f, 6.0f));

    // Without a parent the player stays under the manager, where it is found by the sound's name.
    ASSERT_NE(m.transform().Find("Music"), nullptr);
    auto* musicSource = m.transform().Find("Music")->gameObject().GetComponent<engine::AudioSource>();
    ASSERT_NE(musicSource, nullptr);
    EXPECT_FLOAT_EQ(musicSource->spatialBlend, 0.0f);
    EXPECT_TRUE(musicSource->loop);
    EXPECT_EQ(musicSource->outputAudioMixerGroup.name(), "Music");

    h.StepSeconds(0.25f);
    EXPECT_EQ(&boomSource->transform().parent()->gameObject(), &m.gameObject()) << "back under the manager";
    EXPECT_FALSE(boomSource->gameObject().activeSelf());
    EXPECT_FALSE(boomSource->isPlaying());
}

TEST_F(SoundManagerTest, APlayerDestroyedWithItsParentIsNotTakenBack) {
    auto& m = MakeManager({MakeSound("Crumble", testing_support::SineClip("crumble", 0.2f), 1, 2)});
    h.Step();
    auto& fragment = h.Create("Fragment");
    m.PlaySound("Crumble", engine::Vector3(0.0f), &fragment.transform());
    // The player is destroyed while lent out, so its timed return must find it gone and leave the
    // pool alone.
    engine::Destroy(&fragment);
    h.StepSeconds(0.3f);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(m._sounds[0]._pool->CountInactive(), 0);
    m.PlaySound("Crumble", engine::Vector3(0.0f));
    // The lost player is never returned and still counts as active, so the new one makes two.
    EXPECT_EQ(m._sounds[0]._pool->CountActive(), 2) << "a new player replaces the lost one";
}

/// A 2D sound through loopback: a frame-locked render of what the manager plays.
class SoundManagerHeardTest : public SoundManagerTest {
protected:
    // h belongs to the base fixture and is therefore already built when this initializer uses its
    // world.
    engine::AudioService& audio = testing_support::InstallLoopback(h.world(), true, true);

    /// Level of the kept render between two times after the play, in seconds.
    float LevelBetween(double from, double to) {
        const int rate = audio.SampleRate();
        // Seconds are turned into frame numbers of channel 0, counted from the last ClearRendered.
        return Rms(audio.Rendered(), audio.Channels(), 0, std::llround(from * rate), std::llround(to * rate));
    }
};

TEST_F(SoundManagerHeardTest, ALoopingSoundIsReleasedAfterOneClipLength) {
    Sound music = MakeSound("Loop", testing_support::SineClip("loop", 0.25f), 1, 1);
    music._is3d = false;
    music._loop = true;
    auto& m = MakeManager({std::move(music)});
    h.Step();
    // Clearing right before the play makes time 0 of the kept render the moment of the play.
    audio.ClearRendered();
    m.PlaySound("Loop", engine::Vector3(0.0f));
    h.StepSeconds(0.5f);
    // Both windows keep clear of the cut at 0.25 s, so a few frames of difference at the start or
    // end do not matter.
    EXPECT_GT(LevelBetween(0.02, 0.22), 0.01f);
    EXPECT_LT(LevelBetween(0.3, 0.5), 1e-6f) << "the loop does not go on after one clip length";
    EXPECT_EQ(m._sounds[0]._pool->CountInactive(), 1);
}

TEST_F(SoundManagerHeardTest, ASoundAtLowPitchIsCutAtTheClipLength) {
    Sound slow = MakeSound("Slow", testing_support::SineClip("slow", 0.25f), 1, 1);
    slow._is3d = false;
    slow._pitch = 0.5f; // would take 0.5 s to play out
    auto& m = MakeManager({std::move(slow)});
    h.Step();
    audio.ClearRendered();
    m.PlaySound("Slow", engine::Vector3(0.0f));
    h.StepSeconds(0.5f);
    EXPECT_GT(LevelBetween(0.02, 0.22), 0.01f);
    EXPECT_LT(LevelBetween(0.3, 0.5), 1e-6f);
}

// Input is held to 0.0001..1, stored in that form and sent to the mixer as 20 * log10(v). So 0
// becomes 0.0001 and -80 dB, which avoids the logarithm of zero, and 0.5 gives about -6.02 dB.
TEST_F(SoundManagerTest, VolumeSettersClampConvertToDecibelsAndStore) {
    auto& m = MakeManager({});
    h.Step();
    struct Case {
        void (SoundManager::*setter)(float);
        const char* key;
        float input;
        float stored;
        float db;
    };
    const Case cases[] = {
        {&SoundManager::SetMasterVolume, "MasterVolume", 0.0f, 0.0001f, -80.0f},
        {&SoundManager::SetMasterVolume, "MasterVolume", 2.0f, 1.0f, 0.0f},
        {&SoundManager::SetMusicVolume, "MusicVolume", 0.5f, 0.5f, -6.0206f},
        {&SoundManager::SetSFXVolume, "FXVolume", -3.0f, 0.0001f, -80.0f},
        {&SoundManager::SetSFXVolume, "FXVolume", 0.1f, 0.1f, -20.0f},
    };
    for (const Case& c : cases) {
        (m.*c.setter)(c.input);
        // The fallback of -1 matches no expected value, so a key that was never stored fails the
        // check.
        EXPECT_FLOAT_EQ(engine::StoredSettings::GetFloat(c.key, -1.0f), c.stored) << c.key << " " << c.input;
        float db = 1.0f;
        ASSERT_TRUE(mixer->GetFloat(c.key, db));
        EXPECT_NEAR(db, c.db, 1e-3f) << c.key << " " << c.input;
    }
}

TEST_F(SoundManagerTest, StartRestoresTheStoredVolumesAndWritesTheDefaultsBack) {
    // Only the music volume is stored beforehand, so the other two show the defaults.
    engine::StoredSettings::SetFloat("MusicVolume", 0.5f);
    MakeManager({});
    float db = 0.0f;
    mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, 0.0f) << "nothing is set before the first frame";
    h.Step();
    mixer->GetFloat("MasterVolume", db);
    // The master default is 0.25, about -12.04 dB, while effects default to 1, which is 0 dB.
    EXPECT_NEAR(db, 20.0f * std::log10(0.25f), 1e-3f);
    mixer->GetFloat("MusicVolume", db);
    EXPECT_NEAR(db, -6.0206f, 1e-3f);
    mixer->GetFloat("FXVolume", db);
    EXPECT_NEAR(db, 0.0f, 1e-4f);
    // Read with a fallback of -1, these show that the defaults were really written to the settings
    // and not just applied.
    EXPECT_FLOAT_EQ(engine::StoredSettings::GetFloat("MasterVolume", -1.0f), 0.25f);
    EXPECT_FLOAT_EQ(engine::StoredSettings::GetFloat("FXVolume", -1.0f), 1.0f);
}

TEST_F(SoundManagerTest, ASecondManagerRemovesItself) {
    auto& first = MakeManager({});
    auto& second = MakeManager({});
    // The Ref lets the test ask whether the object still exists after the step has removed it.
    engine::Ref<engine::GameObject> secondObject(second.gameObject());
    h.Step();
    EXPECT_EQ(SoundManager::Instance.Get(), &first);
    EXPECT_FALSE(secondObject);
    // The surviving manager has been moved to the persistent scene.
    EXPECT_EQ(&first.gameObject().scene(), &h.world().PersistentScene());
}

} // namespace
