/*
 * Loads a scene holding three audio managers and a plain audio source from JSON in a temporary
 * asset folder, and checks that references to clips, prefabs and mixer groups resolve. The first
 * test follows a good scene through its loaded fields, volume changes and playback, then saves it
 * and looks for the original paths in the text. The second puts bad group references into the same
 * scene text and expects the load to fail with errors that name the cause. Component types must be
 * registered and the asset files written before a scene is loaded, which the fixture and the tests
 * do in that order.
 */
#include "audio/ParticleManager.h"
#include "audio/SoundManager.h"
#include "audio/kit/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "tests/audio/AudioAssetFolder.h"

#include <gtest/gtest.h>

namespace {

// Music and FX both hang under Master, so a change to Master's volume also reaches sounds routed
// to FX; the first test relies on this.
constexpr const char* MixerJson = R"({
  "groups": [ { "name": "Master" }, { "name": "Music", "parent": "Master" }, { "name": "FX", "parent": "Master" } ],
  "exposedParameters": [ { "name": "MasterVolume", "group": "Master" },
                         { "name": "MusicVolume", "group": "Music" },
                         { "name": "FXVolume", "group": "FX" } ]
})";

/// A scene with the three audio managers and a plain source, with `fxGroup` where the FX group goes.
std::string AudioScene(const std::string& fxGroup) {
    // `fxGroup` is spliced in without escaping, so it must not contain quotes or backslashes. It
    // sets the group of Boom alone; Crack keeps a valid FX reference whatever is passed. Boom
    // leaves out its volume and 3D flag on purpose, so that the defaults can be checked.
    return R"({"objects": [
      {"name": "Sounds", "components": [{"type": "SoundManager", "_masterMixer": "audio/Mixer.json",
        "_sounds": [
          {"_name": "Music", "_clip": "sounds/Tone.wav", "_mixerGroup": "audio/Mixer.json#Music",
           "_is3d": false, "_loop": true, "_minPoolSize": 1, "_maxPoolSize": 1, "_volume": 0.4,
           "_volumeVariance": 0, "_pitch": 1, "_pitchVariance": 0},
          {"_name": "Boom", "_clip": "sounds/Tone.wav", "_mixerGroup": ")" +
           fxGroup + R"(",
           "_minPoolSize": 2, "_maxPoolSize": 3}]}]},
      {"name": "Particles", "components": [{"type": "ParticleManager",
        "_particles": [{"_name": "Explode", "_particleSystem": "prefabs/Spark.json", "_minPoolSize": 2, "_maxPoolSize": 4}]}]},
      {"name": "KitSounds", "components": [{"type": "Trelvik::SoundManager",
        "sounds": [{"name": "Crack", "clip": "sounds/Tone.wav", "volume": 0.8, "pitch": 1.2, "loop": false,
                    "use3Daudio": true, "maxDis": 20, "pitchRandomize": 0.3, "group": "audio/Mixer.json#FX"}]}]},
      {"name": "Radio", "components": [{"type": "engine::AudioSource", "clip": "sounds/Tone.wav",
        "playOnAwake": false, "outputAudioMixerGroup": "audio/Mixer.json#Music"}]}
    ]})";
}

class AudioSceneFileTest : public audio_test::AudioAssetFolder {
protected:
    // The base set-up comes first because it mounts the folder and registers the engine's own
    // components. The two sound managers are different classes, told apart in scene files by their
    // registered names, so each needs its own registration.
    void SetUp() override {
        AudioAssetFolder::SetUp();
        engine::StoredSettings::Close();
        engine::ComponentRegistry::Register<SoundManager>("SoundManager");
        engine::ComponentRegistry::Register<ParticleManager>("ParticleManager");
        engine::ComponentRegistry::Register<Trelvik::SoundManager>("Trelvik::SoundManager");
        Write("audio/Mixer.json", MixerJson);
        // At the default 22050 frames per second, 0.25 s gives 5512.5, cut to 5512 frames, or
        // about 0.24998 s. That is why the length is compared with a tolerance of a millisecond.
        WriteToneWav("sounds/Tone.wav", 0.25f);
    }
    void TearDown() override {
        engine::StoredSettings::Close();
        AudioAssetFolder::TearDown();
    }
    // Returns null both when the object is absent and when it lacks the component, so one null
    // check by the caller covers both.
    template <class T> T* Find(const std::string& path) {
        engine::GameObject* o = engine::GameObject::Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
};

TEST_F(AudioSceneFileTest, TheAudioManagersLoadFromASceneFileAndSaveBackByPath) {
    Write("scenes/Audio.json", AudioScene("audio/Mixer.json#FX"));
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Audio")) << testing::PrintToString(Errors());

    auto* sounds = Find<SoundManager>("Sounds");
    ASSERT_NE(sounds, nullptr);
    ASSERT_TRUE(sounds->_masterMixer);
    ASSERT_EQ(sounds->_sounds.size(), 2u);
    const Sound& music = sounds->_sounds[0];
    EXPECT_EQ(music._name, "Music");
    ASSERT_TRUE(music._clip);
    EXPECT_NEAR(music._clip->length(), 0.25f, 1e-3f);
    EXPECT_FALSE(music._is3d);
    EXPECT_TRUE(music._loop);
    EXPECT_FLOAT_EQ(music._volume, 0.4f);
    EXPECT_FLOAT_EQ(music._pitchVariance, 0.0f);
    const Sound& boom = sounds->_sounds[1];
    EXPECT_FLOAT_EQ(boom._volume, 0.75f) << "fields a file leaves out keep their defaults";
    EXPECT_TRUE(boom._is3d);
    // Boom asks for a minimum of 2 and nothing has played yet, so both players are idle.
    EXPECT_EQ(boom._pool->CountInactive(), 2) << "pools are built from the loaded fields";

    // The groups the sounds name belong to the manager's own mixer: its volumes reach them.
    EXPECT_EQ(music._mixerGroup.name(), "Music");
    EXPECT_EQ(boom._mixerGroup.name(), "FX");
    // The mixer is compared by address: an equal copy would not do, since volumes set on the
    // manager's mixer would not reach it.
    EXPECT_EQ(boom._mixerGroup.audioMixer(), sounds->_masterMixer.get());
    h.Step();
    sounds->SetMasterVolume(0.0f);
    EXPECT_FLOAT_EQ(boom._mixerGroup.Gain(), 0.0f);
    // Master goes back to full first; left at zero it would hold FX silent too. With Master at 1
    // and FX at 0.5, the gain that reaches Boom is 1 x 0.5 = 0.5.
    sounds->SetMasterVolume(1.0f);
    sounds->SetSFXVolume(0.5f);
    EXPECT_NEAR(boom._mixerGroup.Gain(), 0.5f, 1e-4f);
    sounds->PlaySound("Boom", engine::Vector3(0.0f));
    // The player is found as a child of the manager bearing the sound's name, and must be routed
    // to the group the file gave it.
    auto* player = sounds->transform().Find("Boom")->gameObject().GetComponent<engine::AudioSource>();
    EXPECT_EQ(player->outputAudioMixerGroup, boom._mixerGroup);

    auto* particles = Find<ParticleManager>("Particles");
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->_particles.size(), 1u);
    EXPECT_EQ(particles->_particles[0]._particleSystem.Path(), "prefabs/Spark.json");
    EXPECT_EQ(particles->_particles[0]._maxPoolSize, 4);
    // Two children match the minimum pool size of 2, not the maximum of 4.
    EXPECT_EQ(particles->transform().childCount(), 2);

    auto* kit = Find<Trelvik::SoundManager>("KitSounds");
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->sounds.size(), 1u);
    const Trelvik::Sound& crack = kit->sounds[0];
    EXPECT_EQ(crack.name, "Crack");
    EXPECT_TRUE(crack.clip);
    EXPECT_FLOAT_EQ(crack.volume, 0.8f);
    EXPECT_FLOAT_EQ(crack.pitch, 1.2f);
    EXPECT_TRUE(crack.use3Daudio);
    EXPECT_FLOAT_EQ(crack.maxDis, 20.0f);
    EXPECT_FLOAT_EQ(crack.pitchRandomize, 0.3f);
    // Crack was loaded by another manager, yet its group must compare equal to Boom's, because
    // both come from the same path and group name.
    EXPECT_EQ(crack.group, boom._mixerGroup);

    EXPECT_EQ(Find<engine::AudioSource>("Radio")->outputAudioMixerGroup, music._mixerGroup);

    // Saved back, every asset is named by the path it was loaded from; run-time state stays out.
    kit->Play("Crack", "weapon");
    // Managers that survive scene loads live in the persistent scene, so saving the active scene
    // alone could miss them.
    const std::string saved = engine::SceneSerializer::Save(h.world().ActiveScene()) +
                              engine::SceneSerializer::Save(h.world().PersistentScene());
    // The match is on exact text, including the single space after each colon, so a change in the
    // serializer's layout would fail here too.
    for (const char* expected :
         {R"("_masterMixer": "audio/Mixer.json")", R"("_mixerGroup": "audio/Mixer.json#Music")",
          R"("_mixerGroup": "audio/Mixer.json#FX")", R"("_clip": "sounds/Tone.wav")",
          R"("_particleSystem": "prefabs/Spark.json")", R"("group": "audio/Mixer.json#FX")",
          R"("outputAudioMixerGroup": "audio/Mixer.json#Music")"})
        EXPECT_NE(saved.find(expected), std::string::npos) << expected << "\n" << saved;
    // The quotes belong to the search, so a longer name that merely contains one of these words
    // does not count.
    for (const char* absent : {"\"_pool\"", "\"auth\"", "\"source\""})
        EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
    EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
}

TEST_F(AudioSceneFileTest, ABadMixerGroupFailsTheLoadNamingTheFieldAndTheProblem) {
    struct Case {
        const char* group;
        const char* why;
    };
    // The cases fail at different points: a mixer that exists but has no such group, a reference
    // without the # and group name, and a well-formed reference to a mixer file that was not
    // written.
    const Case cases[] = {
        {"audio/Mixer.json#Drums", "Audio mixer audio/Mixer.json has no group \"Drums\""},
        {"audio/Mixer.json", "must be written as \"mixer path#group name\""},
        {"audio/Nowhere.json#FX", "Audio mixer audio/Nowhere.json cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Errors from the previous case would otherwise be counted among the two expected below.
        h.log.Clear();
        Write("scenes/Audio.json", AudioScene(c.group));
        EXPECT_FALSE(engine::SceneManager::LoadSceneNow("Audio"));
        const auto errors = Errors();
        // The order matters: the first error gives the cause, the second the field and the
        // reference as written in the file.
        ASSERT_EQ(errors.size(), 2u) << testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("_mixerGroup"), std::string::npos) << errors[1];
        EXPECT_NE(errors[1].find(c.group), std::string::npos) << errors[1];
        // The instance pointer is static and outlives a failed load, so a leftover would be
        // carried into the next case.
        EXPECT_FALSE(SoundManager::Instance) << "a failed load leaves no manager behind";
    }
}

} // namespace
