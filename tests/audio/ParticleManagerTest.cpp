#include "audio/ParticleManager.h"
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

/// A short burst: emission over at once, particles gone after 0.1 s.
Particle MakeEffect(std::string name, int minPool, int maxPool, int* made) {
    Particle p;
    p._name = std::move(name);
    p._minPoolSize = minPool;
    p._maxPoolSize = maxPool;
    p._particleSystem = [made]() -> engine::ParticleSystem& {
        ++*made;
        auto& go = engine::GameObject::Create("SparkTemplate");
        go.transform().SetPosition({0.0f, 1.0f, 0.0f});
        go.SetActive(false); // configured before it first plays
        auto& ps = go.AddComponent<engine::ParticleSystem>();
        ps.main.duration = 0.05f;
        ps.main.startLifetime = 0.1f;
        ps.main.startColor = {1.0f, 0.5f, 0.0f, 1.0f};
        ps.emission.burstCount = 5;
        return ps;
    };
    return p;
}

class ParticleManagerTest : public ::testing::Test {
protected:
    ParticleManager& MakeManager(std::vector<Particle> particles) {
        auto& go = h.Create("ParticleManager");
        go.SetActive(false);
        auto& manager = go.AddComponent<ParticleManager>();
        manager._particles = std::move(particles);
        go.SetActive(true);
        return manager;
    }
    testing_support::EngineHarness h{0.02f};
    int made = 0;
};

TEST_F(ParticleManagerTest, EffectsPlayWhereAskedAndReturnWhenTheyHaveStopped) {
    auto& m = MakeManager({MakeEffect("Explode", 1, 2, &made)});
    EXPECT_TRUE(m.IsReady());
    auto& pool = *m._particles[0]._pool;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(pool.CountInactive(), 1);
    ASSERT_EQ(m.transform().childCount(), 1);
    auto& idle = m.transform().GetChild(0)->gameObject();
    EXPECT_FALSE(idle.activeSelf());
    EXPECT_EQ(idle.transform().position(), engine::Vector3(0.0f, 1.0f, 0.0f))
        << "copied keeping its placement";

    h.Step();
    auto& bomb = h.Create("Bomb");
    m.PlayParticle("Explode", {3.0f, 0.0f, 0.0f}, &bomb.transform());
    m.PlayParticle("Explode", {0.0f, 0.0f, 3.0f});
    m.PlayParticle("Explode", {0.0f, 0.0f, 3.0f});
    m.PlayParticle("Unknown", {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(made, 3);
    EXPECT_EQ(pool.CountActive(), 3);
    auto* onBomb = bomb.GetComponentInChildren<engine::ParticleSystem>();
    ASSERT_NE(onBomb, nullptr);
    EXPECT_TRUE(onBomb->IsPlaying());
    EXPECT_EQ(onBomb->transform().position(), engine::Vector3(3.0f, 0.0f, 0.0f));

    h.Step(3);
    EXPECT_EQ(pool.CountActive(), 3) << "still playing";
    h.StepSeconds(0.3f);
    EXPECT_EQ(pool.CountActive(), 0);
    EXPECT_EQ(pool.CountInactive(), 2);
    EXPECT_EQ(m.transform().childCount(), 2) << "the third copy is destroyed; the others are home";
    EXPECT_EQ(bomb.transform().childCount(), 0);
}

TEST_F(ParticleManagerTest, AnEffectDestroyedWithItsParentIsNotTakenBack) {
    auto& m = MakeManager({MakeEffect("Explode", 1, 2, &made)});
    h.Step();
    auto& fragment = h.Create("Fragment");
    m.PlayParticle("Explode", {0.0f, 0.0f, 0.0f}, &fragment.transform());
    engine::Destroy(&fragment);
    h.StepSeconds(0.3f);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(m._particles[0]._pool->CountInactive(), 0);
}

} // namespace
