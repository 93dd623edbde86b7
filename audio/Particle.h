#pragma once
// One named effect of the ParticleManager: the prefab each pooled copy is made from, and the pool of
// copies kept ready for it. The prefab's root object carries the engine::ParticleSystem; each copy
// is hung under the manager at the placement the prefab file gives it, as a world placement.
//
//   Particle explode;
//   explode._name = "Explode";
//   explode._particleSystem = engine::PrefabRef("prefabs/Explosion.json");
//   explode._minPoolSize = 2;
//   explode._maxPoolSize = 4;
//   particleManager._particles.push_back(std::move(explode));
//
// In a scene file, inside the ParticleManager's "_particles" list:
//   {"_name": "Explode", "_particleSystem": "prefabs/Explosion.json", "_minPoolSize": 2, "_maxPoolSize": 4}
#include "engine/core/ObjectPool.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/PrefabRef.h"

#include <cstdint>
#include <memory>
#include <string>

class Particle {
public:
    /// Most idle effects the pool keeps.
    std::int32_t _maxPoolSize = 0;
    /// Effects made at start-up; also the pool's initial capacity.
    std::int32_t _minPoolSize = 0;
    /// The name callers use.
    std::string _name;
    /// What each pooled effect is a copy of: a prefab with a particle system on its root.
    engine::PrefabRef _particleSystem;
    /// This effect's copies; built when the manager is created (hidden in the editor).
    std::shared_ptr<engine::ObjectPool<engine::Ref<engine::ParticleSystem>>> _pool;

    /// The settings a scene gives; the pool is built at run time.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("_name", _name);
        v.Field("_particleSystem", _particleSystem);
        v.Field("_minPoolSize", _minPoolSize);
        v.Field("_maxPoolSize", _maxPoolSize);
    }
};
