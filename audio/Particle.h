#pragma once
// One named effect of the ParticleManager: what each pooled copy is made from, and the pool of
// copies kept ready for it. Copies are made by `_particleSystem`, a template function that builds
// one copy of the effect object (with its particle system) at the template's own placement; the
// manager then hangs it under itself, keeping that world placement.
//
//   Particle explode;
//   explode._name = "Explode";
//   explode._particleSystem = [] () -> engine::ParticleSystem& {
//       auto& go = engine::GameObject::Create("ExplodeFx");
//       go.SetActive(false);                       // configure before it first plays
//       auto& ps = go.AddComponent<engine::ParticleSystem>();
//       ps.main.startColor = {1.0f, 0.6f, 0.2f, 1.0f};
//       return ps;
//   };
//   explode._minPoolSize = 2;
//   explode._maxPoolSize = 4;
//   particleManager._particles.push_back(std::move(explode));
#include "engine/core/ObjectPool.h"
#include "engine/core/Ref.h"
#include "engine/render/ParticleSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/// Makes one copy of an effect object template and returns its particle system.
using ParticleTemplate = std::function<engine::ParticleSystem&()>;

class Particle {
public:
    /// Most idle effects the pool keeps.
    std::int32_t _maxPoolSize = 0;
    /// Effects made at start-up; also the pool's initial capacity.
    std::int32_t _minPoolSize = 0;
    /// The name callers use.
    std::string _name;
    /// What each pooled effect is a copy of.
    ParticleTemplate _particleSystem;
    /// This effect's copies; built when the manager is created (hidden in the editor).
    std::shared_ptr<engine::ObjectPool<engine::Ref<engine::ParticleSystem>>> _pool;
};
