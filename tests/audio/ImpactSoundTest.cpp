/*
 * Checks what is heard when a voxel object is hit. AddDestruction runs on a placed object, and the
 * copies that the sound manager then holds show how many sounds started, where and how loud. The
 * second test covers the hits that must stay silent and yet still start their destruction.
 */
#include "audio/kit/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/voxel/destruction/DestructionFixture.h"

namespace {

using Type = Trelvik::VoxelObject::DestructionType;

class ImpactSoundTest : public testing_support::DestructionFixture {
protected:
    // The object is inactive while the component is added, so the manager comes to life at
    // SetActive(true) with its list of sounds already filled.
    Trelvik::SoundManager& MakeManager(std::vector<std::string> names) {
        auto& go = h.Create("KitSounds");
        go.SetActive(false);
        auto& manager = go.AddComponent<Trelvik::SoundManager>();
        for (auto& name : names) {
            Trelvik::Sound s;
            s.name = name;
            s.clip = testing_support::SineClip(name, 0.2f);
            s.volume = 0.8f;
            s.pitch = 1.0f;
            manager.sounds.push_back(std::move(s));
        }
        go.SetActive(true);
        return manager;
    }
    Trelvik::VoxelObject& Target() {
        auto& vo = Place(Type::PassiveVoxelRemoval);
        Build();
        return vo;
    }
};

TEST_F(ImpactSoundTest, AnAcceptedHitPlaysAListedClipAtTheImpactLouderWithStrength) {
    auto& manager = MakeManager({"Destruction1", "Destruction2"});
    auto& vo = Target();
    vo.destructionSS->collisionClip = {"Destruction1", "Destruction2"};
    const glm::vec3 hit = World(vo, {4, 4, 8});
    vo.AddDestruction(0.5f, hit, {0, 1, 0});
    vo.AddDestruction(0.3f, hit, {0, 1, 0}); // refused at the gate: silent
    vo.AddDestruction(4.0f, hit, {0, 1, 0});
    std::vector<engine::AudioSource*> copies;
    // Either listed clip may serve a hit, so the copies are gathered from all sounds.
    for (auto& sound : manager.sounds)
        for (auto& source : sound.source) copies.push_back(source.Get());
    ASSERT_EQ(copies.size(), 2u);
    std::vector<float> volumes;
    for (auto* copy : copies) {
        EXPECT_LT(glm::length(copy->transform().position() - hit), 1e-4f);
        volumes.push_back(copy->volume);
    }
    // Copies come grouped by sound, not in the order of the hits, so sorting puts the weaker hit
    // first.
    std::sort(volumes.begin(), volumes.end());
    // soundVolumeScale 100: a hit of strength s plays at s (capped at 1) of the sound's volume.
    EXPECT_NEAR(volumes[0], 0.8f * 0.5f, 1e-5f);
    // Strength 4.0 is capped at 1, which leaves the sound's own 0.8.
    EXPECT_NEAR(volumes[1], 0.8f, 1e-5f);
}

TEST_F(ImpactSoundTest, NoManagerOrAnUnknownClipIsSilentWithoutComplaint) {
    auto& vo = Target();
    h.log.Clear();
    vo.AddDestruction(1.0f, World(vo, {4, 4, 8}), {0, 1, 0}); // no manager at all
    auto& manager = MakeManager({"Other"});
    vo.AddDestruction(1.0f, World(vo, {4, 4, 8}), {0, 1, 0}); // "Destruction1" is not among its sounds
    // The third silent case is an object that lists no clip at all.
    vo.destructionSS->collisionClip.clear();
    vo.AddDestruction(1.0f, World(vo, {4, 4, 8}), {0, 1, 0});
    EXPECT_TRUE(manager.sounds[0].source.empty());
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(vo.DestructionCount(), 3) << "the runs start all the same";
}

} // namespace
