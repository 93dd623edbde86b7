/*
 * Checks the pooled particle effects: a manager fills one pool for each effect from a prefab,
 * lends copies out on PlayParticle and takes them back once they have stopped. The tests compare
 * the pool's counts with the children of the manager and of the parent an effect was played under,
 * so a copy that is lost, doubled or left behind shows up. The last test feeds in prefabs that
 * cannot yield an effect.
 */
#include "audio/ParticleManager.h"
#include "tests/audio/AudioAssetFolder.h"

#include <gtest/gtest.h>

namespace {

Particle MakeEffect(std::string name, int minPool, int maxPool, std::string prefab = "prefabs/Spark.json") {
    Particle p;
    p._name = std::move(name);
    p._minPoolSize = minPool;
    p._maxPoolSize = maxPool;
    // An empty path leaves the prefab reference unset, which is the "no prefab to copy" case
    // below.
    if (!prefab.empty()) p._particleSystem = engine::PrefabRef(std::move(prefab));
    return p;
}

class ParticleManagerTest : public audio_test::AudioAssetFolder {
protected:
    ParticleManager& MakeManager(std::vector<Particle> particles) {
        auto& go = h.Create("ParticleManager");
        // The offset of 5 would show in an idle copy's world position if the prefab's placement
        // were taken relative to the manager.
        go.transform().SetPosition({5.0f, 0.0f, 0.0f});
        go.SetActive(false);
        auto& manager = go.AddComponent<ParticleManager>();
        manager._particles = std::move(particles);
        go.SetActive(true);
        return manager;
    }
};

TEST_F(ParticleManagerTest, EffectsPlayWhereAskedAndReturnWhenTheyHaveStopped) {
    auto& m = MakeManager({MakeEffect("Explode", 1, 2)});
    EXPECT_TRUE(m.IsReady());
    auto& pool = *m._particles[0]._pool;
    EXPECT_EQ(pool.CountAll(), 1);
    EXPECT_EQ(pool.CountInactive(), 1);
    ASSERT_EQ(m.transform().childCount(), 1);
    auto& idle = m.transform().GetChild(0)->gameObject();
    EXPECT_EQ(idle.GetName(), "Spark(Clone)");
    EXPECT_FALSE(idle.activeSelf());
    EXPECT_NE(idle.GetComponent<engine::ParticleSystem>(), nullptr);
    EXPECT_EQ(idle.transform().position(), engine::Vector3(0.0f, 1.0f, 0.0f))
        << "the prefab's placement is kept as a world placement, not an offset from the manager";

    h.Step();
    auto& bomb = h.Create("Bomb");
    m.PlayParticle("Explode", {3.0f, 0.0f, 0.0f}, &bomb.transform());
    m.PlayParticle("Explode", {0.0f, 0.0f, 3.0f});
    m.PlayParticle("Explode", {0.0f, 0.0f, 3.0f});
    m.PlayParticle("Unknown", {0.0f, 0.0f, 0.0f});
    // One prefilled copy serves the first play and two more are made, so the pool may exceed its
    // maximum of 2 while copies are in use. The unknown name adds none.
    EXPECT_EQ(pool.CountAll(), 3);
    EXPECT_EQ(pool.CountActive(), 3);
    auto* onBomb = bomb.GetComponentInChildren<engine::ParticleSystem>();
    ASSERT_NE(onBomb, nullptr);
    EXPECT_TRUE(onBomb->IsPlaying());
    EXPECT_EQ(onBomb->particleCount(), 5);
    EXPECT_EQ(onBomb->transform().position(), engine::Vector3(3.0f, 0.0f, 0.0f));

    h.Step(3);
    EXPECT_EQ(pool.CountActive(), 3) << "still playing";
    h.StepSeconds(0.3f);
    EXPECT_EQ(pool.CountActive(), 0);
    // The maximum applies on return: two copies are kept and the third is destroyed.
    EXPECT_EQ(pool.CountInactive(), 2);
    EXPECT_EQ(m.transform().childCount(), 2) << "the third copy is destroyed; the others are home";
    EXPECT_EQ(bomb.transform().childCount(), 0);
    EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
}

TEST_F(ParticleManagerTest, AnEffectDestroyedWithItsParentIsNotTakenBack) {
    auto& m = MakeManager({MakeEffect("Explode", 1, 2)});
    h.Step();
    auto& fragment = h.Create("Fragment");
    m.PlayParticle("Explode", {0.0f, 0.0f, 0.0f}, &fragment.transform());
    // The effect goes down with its parent while it is still lent out, so the pool must neither
    // log an error nor count it as idle again.
    engine::Destroy(&fragment);
    h.StepSeconds(0.3f);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(m._particles[0]._pool->CountInactive(), 0);
}

TEST_F(ParticleManagerTest, APrefabThatCannotMakeAnEffectIsReportedAndPlaysNothing) {
    // The particle system sits on a child here, while the manager looks for it on the root.
    Write("prefabs/Bare.json", R"({"name": "Bare", "children": [{"name": "Inner",
                                   "components": [{"type": "engine::ParticleSystem"}]}]})");
    struct Case {
        const char* prefab;
        const char* error;
    };
    const Case cases[] = {
        {"", "Particle Explode has no prefab to copy"},
        {"prefabs/Bare.json",
         "Particle Explode: prefab prefabs/Bare.json has no engine::ParticleSystem on its root"},
        {"prefabs/Missing.json", "prefabs/Missing.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        h.log.Clear();
        // The registered manager is cleared, so the new one does not start with the previous
        // case's manager still in place.
        ParticleManager::Instance.Reset();
        // A minimum of 2 makes the prefill try twice, hence two errors. The later play finds the
        // pool empty and tries once more, which brings the total to 3.
        auto& m = MakeManager({MakeEffect("Explode", 2, 2, c.prefab)});
        EXPECT_TRUE(m.IsReady());
        EXPECT_EQ(h.log.Count(engine::LogLevel::Error, c.error), 2) << testing::PrintToString(Errors());
        m.PlayParticle("Explode", {0.0f, 0.0f, 0.0f});
        h.Step();
        EXPECT_EQ(m.transform().childCount(), 0) << "nothing half-made is left under the manager";
        EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 3) << "one more for the play, no pool complaints";
        // The step carries out the destruction before the next case builds its own manager.
        engine::Destroy(&m.gameObject());
        h.Step();
    }
}

} // namespace
