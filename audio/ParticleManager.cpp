/*
 * Plays named particle effects from one object pool per entry of _particles. Awake builds and
 * pre-fills the pools through BuildPool, whose callbacks create copies with MakeCopy and move them
 * between hidden and active states. A play takes a copy from the matching pool, places and
 * restarts it, then starts ReleaseWhenStopped, which gives the copy back once it stops playing.
 * Plays before Awake find no pool and do nothing.
 */
#include "audio/ParticleManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/scene/Instantiate.h"

#include <algorithm>

void ParticleManager::Awake() {
    if (Instance) {
        engine::Destroy(&gameObject());
    } else {
        Instance = this;
        engine::DontDestroyOnLoad(gameObject());
    }
    for (std::size_t i = 0; i < _particles.size(); ++i) {
        BuildPool(_particles[i]);
        Particle& particle = _particles[i];
        std::vector<engine::Ref<engine::ParticleSystem>> made;
        // All copies are taken before the first is released. Releasing inside this loop would let
        // the next Get reuse the same idle copy, so a minimum of 2 would create one effect instead
        // of two.
        for (int n = 0; n < particle._minPoolSize; ++n) made.push_back(particle._pool->Get());
        for (auto& effect : made)
            if (effect) particle._pool->Release(effect); // a prefab that failed to copy left nothing to keep
    }
    isReady = true;
}

void ParticleManager::BuildPool(Particle& particle) {
    // The particle must be an element of _particles, because its index comes from pointer
    // subtraction. The create callback looks the entry up by that index on each call, so the order
    // of the list must not change afterwards.
    const std::size_t index = static_cast<std::size_t>(&particle - _particles.data());
    auto create = [this, index]() { return MakeCopy(_particles[index]); };
    auto onGet = [this](engine::Ref<engine::ParticleSystem>& effect) {
        if (!effect) return;
        ReturnHome(*effect);
        effect->gameObject().SetActive(true);
    };
    auto onRelease = [this](engine::Ref<engine::ParticleSystem>& effect) {
        if (!effect) return;
        ReturnHome(*effect);
        effect->gameObject().SetActive(false);
    };
    auto onDestroy = [](engine::Ref<engine::ParticleSystem>& effect) {
        if (effect) engine::Destroy(&effect->gameObject());
    };
    particle._pool = std::make_shared<Pool>(create, onGet, onRelease, onDestroy, true, particle._minPoolSize,
                                            particle._maxPoolSize);
}

engine::Ref<engine::ParticleSystem> ParticleManager::MakeCopy(const Particle& particle) {
    if (!particle._particleSystem) {
        engine::Log::Error("Particle " + particle._name + " has no prefab to copy", this);
        return {};
    }
    engine::GameObject* copy = engine::Instantiate(particle._particleSystem, &transform());
    if (!copy) return {}; // Instantiate has said why
    // The prefab's own placement is meant as a place in the world, not an offset from the manager.
    engine::Transform& t = copy->transform();
    // The copy is already a child of the manager, so its local values are still the prefab's. With
    // an unrotated, unscaled manager at x = 10 and a prefab at x = 2, the copy would stand at
    // world x = 12; writing the local values back as world values puts it at 2.
    const engine::Vector3 position = t.localPosition();
    const engine::Quaternion rotation = t.localRotation();
    t.SetPositionAndRotation(position, rotation);
    auto* effect = copy->GetComponent<engine::ParticleSystem>();
    if (!effect) {
        engine::Log::Error("Particle " + particle._name + ": prefab " + particle._particleSystem.Path() +
                               " has no engine::ParticleSystem on its root",
                           this);
        engine::Destroy(copy);
        return {};
    }
    effect->Stop();
    copy->SetActive(false);
    return engine::Ref<engine::ParticleSystem>(*effect);
}

// Runs on both get and release, so a copy that followed another object is detached from it before
// it waits in the pool. Scale is left alone here.
void ParticleManager::ReturnHome(engine::ParticleSystem& effect) {
    if (effect.IsPlaying()) effect.Stop();
    if (effect.transform().parent() != &transform()) effect.transform().SetParent(&transform());
}

void ParticleManager::PlayParticle(std::string_view particleName, engine::Vector3 position,
                                   engine::Transform* parent) {
    auto it = std::find_if(_particles.begin(), _particles.end(),
                           [&](const Particle& p) { return p._name == particleName; });
    if (it == _particles.end() || !it->_pool) return;
    engine::Ref<engine::ParticleSystem> effect = it->_pool->Get();
    if (!effect) return;
    effect->transform().SetPosition(position);
    // The world position is set first, and the true argument keeps it through the change of
    // parent.
    if (parent) effect->transform().SetParent(parent, true);
    effect->Stop();
    effect->Play();
    StartSequence(ReleaseWhenStopped(it->_pool.get(), effect));
}

void ParticleManager::PlayParticleScaled(std::string_view particleName, engine::Vector3 position,
                                         float scale) {
    auto it = std::find_if(_particles.begin(), _particles.end(),
                           [&](const Particle& p) { return p._name == particleName; });
    if (it == _particles.end() || !it->_pool) return;
    engine::Ref<engine::ParticleSystem> effect = it->_pool->Get();
    if (!effect) return;
    effect->transform().SetPosition(position);
    effect->transform().SetLocalScale(engine::Vector3(scale));
    effect->Stop();
    effect->Play();
    StartSequence(ReleaseWhenStopped(it->_pool.get(), effect, true));
}

engine::Sequence ParticleManager::ReleaseWhenStopped(Pool* pool, engine::Ref<engine::ParticleSystem> effect,
                                                     bool unscale) {
    while (effect && effect->IsPlaying()) co_await engine::NextFrame();
    // Nothing in the pool's callbacks resets scale, so without this a later PlayParticle would
    // reuse the enlarged or shrunken copy.
    if (effect && unscale) effect->transform().SetLocalScale(engine::Vector3(1.0f));
    // An effect that followed a parent may have been destroyed with it; there is nothing to take back.
    if (effect) pool->Release(effect);
}
