#pragma once
// The blast both bombs share: every collider in the sphere around the bomb damages the voxel
// object at the root of its hierarchy and pushes the rigid body there away from the bomb. It works
// per collider, not per object: a structure with three pieces in reach takes three hits and pushes.
// The log says where each blast went off and, once its destruction runs end, how many cells every
// voxel object it reached lost ("blast at (x, y, z) removed N cells of NAME (M left)").
//
//   BlastZone::Explode(bombObject, radius, force, overrideMax, BlastZone::Push::ImpulseOverDistance);
#include "engine/core/GameObject.h"

namespace BlastZone {

/// How the blast pushes the rigid bodies it reaches.
enum class Push {
    /// A continuous force of `force` (spread over the physics step): the contact bomb.
    ContinuousForce,
    /// An impulse of `force` / distance: the timed bomb; a body at the centre gets none.
    ImpulseOverDistance,
};

/// Closer than this to the bomb, a collider's object gets no direction and no push.
inline constexpr float NoDirectionDistance = 1e-5f;

/// Damages and pushes what the sphere of `radius` around `bomb` reaches. The bomb's own object,
/// as the root of a hierarchy, is never pushed.
void Explode(const engine::GameObject& bomb, float radius, float force, float overrideMax, Push push);

} // namespace BlastZone
