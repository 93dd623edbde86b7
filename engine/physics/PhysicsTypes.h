#pragma once
// The small value types that rigid bodies and mesh colliders are configured with.
//
//   body.AddForce({0, 5, 0}, engine::ForceMode::Impulse);
//   body.SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
//   body.SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
#include <cstdint>

namespace engine {

/// How AddForce and AddTorque read their vector.
enum class ForceMode {
    Force,         ///< continuous, mass-dependent: spread over the next physics step
    Acceleration,  ///< continuous, mass ignored
    Impulse,       ///< instantaneous change of momentum, mass-dependent
    VelocityChange ///< instantaneous change of velocity, mass ignored
};

/// Axes a body may not move along or turn about (world axes). Combine with |.
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};
/// Union of two constraint sets.
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
/// Common part of two constraint sets.
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
/// True when `set` holds every flag of `flags`.
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (set & flags) == flags;
}

/// How the transform of a dynamic body is placed between physics steps.
enum class RigidbodyInterpolation {
    None,        ///< the transform jumps to the pose of the last step
    Interpolate, ///< blends the last two steps (one step behind, smooth)
    Extrapolate  ///< predicts ahead of the last step from its velocity
};

/// Whether fast bodies are swept between steps so that they do not pass through thin colliders.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

/// Preparation flags a mesh collider is given. They are kept for scene files and have no effect here.
enum class MeshColliderCookingOptions : std::uint32_t {
    None = 0,
    CookForFasterSimulation = 1u << 1,
    EnableMeshCleaning = 1u << 2,
    WeldColocatedVertices = 1u << 3,
    UseFastMidphase = 1u << 4,
};
/// Union of two cooking option sets.
constexpr MeshColliderCookingOptions operator|(MeshColliderCookingOptions a, MeshColliderCookingOptions b) {
    return static_cast<MeshColliderCookingOptions>(static_cast<std::uint32_t>(a) |
                                                   static_cast<std::uint32_t>(b));
}

} // namespace engine
