#pragma once
// Plays the game's named particle effects from pools of ready-made copies, so an explosion costs no
// object creation in the common case. One per run: the first one created registers as Instance and
// survives scene loads; later ones destroy themselves.
//
//   ParticleManager::Instance->PlayParticle("Explode", bomb.transform().position(), nullptr);
#include "audio/Particle.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"

#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

class ParticleManager : public engine::Component {
public:
    /// The registered particle manager.
    static inline engine::Ref<ParticleManager> Instance;

    /// The named effects; the first entry with a given name wins.
    std::vector<Particle> _particles;

    /// True once creation has built and pre-filled every pool.
    bool IsReady() const { return isReady; }

    /// Plays one instance of the named effect at `position`, under `parent` when given (keeping
    /// the world position). An unknown name does nothing.
    void PlayParticle(std::string_view particleName, engine::Vector3 position,
                      engine::Transform* parent = nullptr);
    /// As PlayParticle with no parent, the effect scaled by `scale` for this play (its systems that
    /// scale with the hierarchy emit bigger); back to scale 1 when it returns to the pool.
    void PlayParticleScaled(std::string_view particleName, engine::Vector3 position, float scale);

    void Awake() override;

    /// The "_particles" list.
    void Reflect(engine::FieldVisitor& v) { v.Field("_particles", _particles); }

private:
    using Pool = engine::ObjectPool<engine::Ref<engine::ParticleSystem>>;
    void BuildPool(Particle& particle);
    engine::Ref<engine::ParticleSystem> MakeCopy(const Particle& particle);
    void ReturnHome(engine::ParticleSystem& effect);
    engine::Sequence ReleaseWhenStopped(Pool* pool, engine::Ref<engine::ParticleSystem> effect,
                                        bool unscale = false);

    bool isReady = false;
};
