#pragma once
// CPU particles: a burst (and optionally a steady rate) of particles leaving a sphere or a cone,
// falling under gravity and fading out at the end of their life. Drawn instanced, as camera-facing
// billboards or as small cubes.
//
//   auto& sparks = object.AddComponent<engine::ParticleSystem>();
//   sparks.main.startColor = {1, 0.5f, 0, 1};      // the "main start colour" effects are tinted by
//   sparks.main.startLifetime = 0.8f;
//   sparks.emission.burstCount = 40;
//   sparks.Play();
//   if (!sparks.IsPlaying()) ...                   // done: emission over and every particle gone
//
// An effect made of several systems (a flash, smoke, debris) keeps them on child objects: Play, Stop
// and IsPlaying on the root cover the active children too, so the root stands for the whole effect.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace engine {

class Material;

enum class ParticleShape { Sphere, Cone };
enum class ParticleRenderMode { Billboard, Cube };

class ParticleSystem : public Component {
public:
    static constexpr ComponentKind Kind = ComponentKind::ParticleSystem;
    ParticleSystem() : Component(Kind) {}

    struct MainModule {
        Color startColor{1, 1, 1, 1}; ///< colour of new particles
        float startLifetime = 1.0f;   ///< seconds a particle lives
        float startSpeed = 5.0f;      ///< initial speed along the shape's direction
        float speedSpread = 0.0f;     ///< 0..1: each particle's speed is startSpeed × (1 − spread × random 0..1)
        float startSize = 0.2f;       ///< edge length (cube) or width (billboard)
        float endSizeScale = 1.0f;    ///< size at the end of a life, as a multiple of startSize (smoke grows)
        float gravityModifier = 1.0f; ///< multiples of the world's gravity (9.81 down)
        float duration = 1.0f;        ///< seconds of emission per play
        bool loop = false;            ///< start again when the duration has run out
        bool playOnAwake = true;      ///< play whenever the component becomes enabled
        int maxParticles = 1000;      ///< particles alive at once; further ones are not emitted
        bool worldSpace = true;       ///< particles stay where they were emitted when the object moves
        /// Sizes, speeds, the emission radius and gravity grow with the object's world scale (its x),
        /// as taken when a particle is emitted; off, the scale plays no part.
        bool scaleWithHierarchy = false;
    };
    struct EmissionModule {
        int burstCount = 30;       ///< particles emitted at the start of each play (and each loop)
        float rateOverTime = 0.0f; ///< further particles per second during the duration
    };
    struct ShapeModule {
        ParticleShape shape = ParticleShape::Sphere; ///< where particles leave from and in which direction
        float radius = 0.5f;                         ///< emission radius
        float angle = 25.0f;                         ///< cone: half-angle in degrees around the object's up
    };
    struct Particle {
        Vector3 position; ///< world (or local, see worldSpace) position
        Vector3 velocity; ///< units per second
        Color color;      ///< current colour (alpha fades out)
        float size;       ///< current size
        float age;        ///< seconds lived
        float lifetime;   ///< seconds it lives
    };

    MainModule main;         ///< colour, lifetime, speed, size, gravity, duration
    EmissionModule emission; ///< burst and rate
    ShapeModule shape;       ///< sphere or cone
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard; ///< how each particle is drawn
    std::shared_ptr<Material> material;                            ///< the particle material when null

    /// Starts emitting from the beginning of the duration, with the systems on active children.
    void Play();
    /// Stops emitting, with the children's systems; live particles finish their life. IsPlaying()
    /// is false from now on.
    void Stop();
    /// Removes every live particle.
    void Clear();
    /// Emits `count` particles now.
    void Emit(int count);
    /// Playing: emitting, or particles of this play still alive, here or in a child system played
    /// with this one.
    bool IsPlaying() const;
    bool isPlaying() const { return IsPlaying(); }
    /// Live particles.
    int particleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }
    /// Advances the simulation by `dt` seconds (the engine does this every frame in Update).
    void Simulate(float dt);

    void OnEnable() override;
    void Update() override;

private:
    void PlaySelf();
    bool SelfPlaying() const { return !stopped && (emitting || !particles.empty()); }
    Particle Spawn();
    /// The child systems the last Play started (kept so IsPlaying needs no search).
    std::vector<Ref<ParticleSystem>> subSystems;
    std::vector<Particle> particles;
    std::mt19937 rng{12345u};
    float playTime = 0.0f;
    float rateCarry = 0.0f;
    float emitScale = 1.0f; ///< world scale of the last emission (with scaleWithHierarchy)
    bool emitting = false;
    bool stopped = true;
};

} // namespace engine
