/*
 * Checks the kit's sound manager, which starts a new source copy under itself for a play and keeps
 * it in the list of the sound it belongs to. The tests read those copies directly for their
 * settings, and count the manager's children to see which copies still exist. Where silence
 * matters, a loopback renders the output and its level is measured. Time moves only through the
 * harness, in steps of 0.02 s.
 */
#include "audio/kit/SoundManager.h"
#include "engine/core/Random.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using testing_support::Rms;

Trelvik::Sound MakeSound(std::string name, float seconds, bool loop = false) {
    Trelvik::Sound s;
    s.name = std::move(name);
    // The clip takes its name from s.name, because name has already been moved from.
    s.clip = testing_support::SineClip(s.name, seconds);
    s.volume = 1.0f;
    s.pitch = 1.0f;
    s.loop = loop;
    s.maxDis = 20.0f;
    return s;
}

class KitSoundManagerTest : public ::testing::Test {
protected:
    // The manager stands away from the origin, so a copy placed at the manager can be told from
    // one left at zero. The list is set while the object is inactive, before the manager starts
    // up.
    Trelvik::SoundManager& MakeManager(std::vector<Trelvik::Sound> sounds) {
        auto& go = h.Create("KitSounds");
        go.transform().SetPosition({1.0f, 2.0f, 3.0f});
        go.SetActive(false);
        auto& manager = go.AddComponent<Trelvik::SoundManager>();
        manager.sounds = std::move(sounds);
        go.SetActive(true);
        return manager;
    }

    testing_support::EngineHarness h{0.02f};
};

TEST_F(KitSoundManagerTest, IgnoreExistingDecidesWhetherASecondCopyStarts) {
    auto& m = MakeManager({MakeSound("Hum", 1.0f, true)});
    m.Play("Hum", "a", false);
    m.Play("Hum", "a", false);
    EXPECT_EQ(m.sounds[0].source.size(), 1u);
    // Passing true starts a copy although one is playing, and so does leaving the argument out: 1
    // + 1 + 1 gives the three copies.
    m.Play("Hum", "a", true);
    m.Play("Hum", "a");
    EXPECT_EQ(m.sounds[0].source.size(), 3u);
    EXPECT_EQ(m.transform().childCount(), 3);

    auto& copy = *m.sounds[0].source[0];
    EXPECT_EQ(copy.gameObject().GetName(), "Hum source");
    EXPECT_EQ(copy.transform().position(), engine::Vector3(1.0f, 2.0f, 3.0f)) << "at the manager";
    EXPECT_FLOAT_EQ(copy.spatialBlend, 0.0f);
    EXPECT_EQ(copy.rolloffMode, engine::AudioRolloffMode::Linear);
    EXPECT_FLOAT_EQ(copy.maxDistance, 20.0f);
    EXPECT_TRUE(copy.loop);
}

TEST_F(KitSoundManagerTest, TheFullOverloadPlacesScalesAndRandomisesOnlyWhenAsked) {
    Trelvik::Sound s = MakeSound("Crack", 0.5f);
    s.volume = 0.8f;
    s.pitch = 1.2f;
    s.pitchRandomize = 0.3f;
    s.use3Daudio = true;
    auto& m = MakeManager({s});
    engine::Random::InitState(3);
    m.Play("Crack", "", true, {5.0f, 0.0f, -2.0f}, false, 0.5f);
    auto& plain = *m.sounds[0].source.back();
    EXPECT_EQ(plain.transform().position(), engine::Vector3(5.0f, 0.0f, -2.0f));
    // The last argument scales the sound's volume: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(plain.volume, 0.4f);
    EXPECT_FLOAT_EQ(plain.pitch, 1.2f) << "no spread without pitchRandomize";
    EXPECT_FLOAT_EQ(plain.spatialBlend, 1.0f);

    // The spread goes both ways from the sound's pitch, so 1.2 with 0.3 gives 0.9 to 1.5. Twenty
    // draws from a seeded generator make the check repeatable.
    for (int i = 0; i < 20; ++i) {
        m.Play("Crack", "", true, {0.0f, 0.0f, 0.0f}, true, 1.0f);
        const float pitch = m.sounds[0].source.back()->pitch;
        EXPECT_GE(pitch, 0.9f - 1e-6f);
        EXPECT_LE(pitch, 1.5f + 1e-6f);
    }
}

TEST_F(KitSoundManagerTest, AStopWithAnotherOwnerLeavesTheCopyPlaying) {
    auto& audio = testing_support::InstallLoopback(h.world(), false, false);
    auto& m = MakeManager({MakeSound("Drill", 1.0f, true)});
    m.Play("Drill", "a");
    audio.Render(2000);
    m.Stop("Drill", "b");
    EXPECT_TRUE(m.IsPlaying("Drill"));
    auto heard = audio.Render(4410);
    EXPECT_GT(Rms(heard, audio.Channels(), 0, 0, 4410), 0.05f);

    m.Stop("Drill", "a");
    EXPECT_FALSE(m.IsPlaying("Drill"));
    // These frames are dropped, so the level is measured only from 1000 frames after the stop.
    audio.Render(1000);
    heard = audio.Render(4410);
    EXPECT_LT(Rms(heard, audio.Channels(), 0, 0, 4410), 1e-6f);
    // The stopped copy is gone from the hierarchy only once a step has run.
    h.Step();
    EXPECT_EQ(m.transform().childCount(), 0) << "stopped copies are destroyed";
    EXPECT_EQ(m.sounds[0].auth, "a") << "a stop does not clear the owner";
}

// The 0.2 s clip still counts as playing at 14 * 0.02 = 0.28 s and no longer at 0.32 s, so the
// margin after its end lies between 0.08 and 0.12 s.
TEST_F(KitSoundManagerTest, ANonLoopingCopyCountsAsPlayingUntilAFifthOfASecondAfterItsEnd) {
    auto& m = MakeManager({MakeSound("Tick", 0.2f)});
    h.Step();
    m.Play("Tick", "");
    h.Step(14); // 0.28 s
    EXPECT_TRUE(m.IsPlaying("Tick"));
    h.Step(2); // 0.32 s
    EXPECT_FALSE(m.IsPlaying("Tick"));
    EXPECT_TRUE(m.sounds[0].source.empty()) << "pruned";
}

TEST_F(KitSoundManagerTest, AMissingNameWarnsOnceAndEndsTheArrayCheck) {
    auto& m = MakeManager({MakeSound("Hum", 1.0f, true)});
    m.Play("Hum", "");
    h.log.Clear();
    // "Hum" is playing, but the missing name stands before it and ends the check with false. In
    // the other order the playing sound is found first and the answer is true.
    const std::array<std::string, 2> names{"Nope", "Hum"};
    EXPECT_FALSE(m.IsPlayingArray(names));
    ASSERT_EQ(h.log.Count(engine::LogLevel::Warning), 1);
    EXPECT_EQ(h.log.Lines()[0].message, "Sound whit name Nope not found!");
    EXPECT_EQ(h.log.Lines()[0].context, &m);

    const std::array<std::string, 2> present{"Hum", "Nope"};
    EXPECT_TRUE(m.IsPlayingArray(present));
    h.log.Clear();
    m.Play("Nope", "");
    m.Stop("Nope");
    EXPECT_FALSE(m.IsPlaying("Nope"));
    // Play, Stop and IsPlaying each add one warning.
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "Sound whit name Nope not found!"), 3);
    EXPECT_EQ(m.transform().childCount(), 1);
}

TEST_F(KitSoundManagerTest, TheFirstManagerStaysRegistered) {
    auto& first = MakeManager({});
    auto& second = MakeManager({});
    // The second object is destroyed during the step, so it is watched through a Ref, which then
    // tests false, and not through the plain reference.
    engine::Ref<engine::GameObject> secondObject(second.gameObject());
    h.Step();
    EXPECT_EQ(Trelvik::SoundManager::instance.Get(), &first);
    EXPECT_FALSE(secondObject);
}

} // namespace
