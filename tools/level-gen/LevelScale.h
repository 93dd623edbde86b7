#pragma once
// How a level's numbers grow with its model: the bomb's reach, blast radius and force, the removal
// budget per unit of force and the push of the pieces that leave. One set of rules for the shipped
// levels and for a designer's own model, so a bomb takes a bite of the same share out of a small
// crate stack, a big cathedral and a model made elsewhere.
//
//   levelgen::Tuning tune = levelgen::ScaleLevel(level, model.parts);
#include "tools/level-gen/LevelTable.h"

#include <span>

namespace levelgen {

/// Mass of one cell. Pieces weigh their share of the structure, so impulses are in cells.
inline constexpr float kCellMass = 0.01f;

/// How a level's bombs and structure are tuned. Everything grows with the size of the model.
struct Tuning {
    float reach;         ///< cells around the blast a destruction may take (overrideMax)
    float radius;        ///< the blast sphere, scene units
    float force;         ///< the bomb's strength and push
    float strength;      ///< removal budget per unit of force (collisionStrength)
    float pieceForce;    ///< impulse of a piece leaving the structure (collisionForce)
    float bombScale;     ///< the bomb's look, so it reads on a big structure seen from far
    int fragmentMin = 6; ///< random-walk fragment sizes (FragmentationRemoval)
    int fragmentMax = 18;
};

/// The tuning of a level from its size, style, fragment radii, push and pieces (the loose ones are
/// what a removal-style blast has to shove).
Tuning ScaleLevel(const LevelDescription& level, std::span<const CanvasPart> parts);

} // namespace levelgen
