#include "audio/ParticleManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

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
        for (int n = 0; n < particle._minPoolSize; ++n) made.push_back(particle._pool->Get());
        for (auto& effect : made) particle._pool->Release(effect);
    }
    isReady = true;
}

void ParticleManager::BuildPool(Particle& particle) {
    const std::size_t index = static_cast<std::size_t>(&particle - _particles.data());
    auto create = [this, index]() {
        const Particle& p = _particles[index];
        if (!p._particleSystem) {
            engine::Log::Error("Particle " + p._name + " has no template to copy", this);
            return engine::Ref<engine::ParticleSystem>();
        }
        engine::ParticleSystem& effect = p._particleSystem();
        effect.transform().SetParent(&transform(), true);
        effect.Stop();
        effect.gameObject().SetActive(false);
        return engine::Ref<engine::ParticleSystem>(effect);
    };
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
    if (parent) effect->transform().SetParent(parent, true);
    effect->Stop();
    effect->Play();
    StartSequence(ReleaseWhenStopped(it->_pool.get(), effect));
}

engine::Sequence ParticleManager::ReleaseWhenStopped(Pool* pool, engine::Ref<engine::ParticleSystem> effect) {
    while (effect && effect->IsPlaying()) co_await engine::NextFrame();
    // An effect that followed a parent may have been destroyed with it; there is nothing to take back.
    if (effect) pool->Release(effect);
}
