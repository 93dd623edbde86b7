#pragma once
// The work one accepted impact does to one voxel object, as a timed sequence on that object: it
// removes the voxels nearest to the impact (with flying cubes for the active style), grows and
// detaches fragment structures, or releases prepared fragments, then ends alike for every style:
// the object may go under physics, and the last run still in progress rebuilds the mesh once for
// the whole burst. The voxel object creates it in CreateDestruction and starts it on itself.
//
//   StartSequence(DestructionRun::Run(*this, strength, point, normal, overrideMax));
//
// Everything runs on the main thread between frames; only the prepared-fragment selection goes to
// a worker (FragmentBuilder).
#include "engine/sequence/Sequence.h"
#include "voxel/destruction/DestructionStyle.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

namespace Trelvik {

class VoxelObject;

class DestructionRun {
public:
    /// The run of one impact: `point` in world space, pieces pushed along `normal`, `overrideMax`
    /// the distance limit (-1: the object's `maxVoxelDistance`). Lives as long as `owner`'s sequences.
    static engine::Sequence Run(VoxelObject& owner, float relativeVel, glm::vec3 point, glm::vec3 normal,
                                float overrideMax);

    // Each style's part of a run (the rows of DestructionStyles.cpp), one file each.
    /// Removal styles: the nearest voxels go (as flying cubes for the active one).
    static StyleSteps RemoveVoxels(VoxelObject& owner, Impact impact);
    /// Fragmentation: fragment structures grown from the nearest cell.
    static StyleSteps GrowFragments(VoxelObject& owner, Impact impact);
    /// Prepared fragments: the nearest are released (picked by the job or on the main thread).
    static StyleSteps ReleasePreparedFragments(VoxelObject& owner, Impact impact);

private:
    /// A strength times a scale as a whole count, rounded down and held inside the int range: a huge
    /// hit is a big count, never a wrapped negative one that removes nothing.
    static int SaturatedFloor(float value);
    /// As SaturatedFloor, rounded to the nearest (ties to even).
    static int SaturatedRound(float value);
    /// The distance limit now (the settings may change while a run waits).
    static float Limit(const VoxelObject& owner, float overrideMax);
    /// Mass of a piece of `cells` cells: the object's mass spread over its whole grid volume.
    static float PieceMass(const VoxelObject& owner, int cells);
    static void Push(engine::Rigidbody* body, const VoxelObject& owner, glm::vec3 normal);
    /// The mesh object (the model child), whose frame is the grid's; null once it is gone.
    static engine::Transform* MeshTransform(const VoxelObject& owner);
    /// A unit cube in the removed cell's colour flying off from it.
    static void MakeDebrisCube(VoxelObject& owner, int cell, glm::vec4 col, glm::vec3 normal);
    /// The hit effect at the impact, tinted with the last removed voxel's colour.
    static void PlayHitEffect(const VoxelObject& owner, glm::vec3 point, glm::vec3 normal, glm::vec4 col);
    /// Clears the fragment's cells and sets it free: `pushFirst` pushes it before detaching it.
    static void ReleaseFragment(VoxelObject& owner, engine::Transform& fragment, glm::vec3 normal,
                                bool pushFirst);
    /// The main-thread selection of prepared fragments (no job).
    static void ReleaseNearestFragments(VoxelObject& owner, float relativeVel, glm::vec3 point,
                                        glm::vec3 normal, float overrideMax);
    /// The first ending step: the whole object goes under physics on its first accepted hit.
    static void SwitchToPhysics(VoxelObject& owner);
};

} // namespace Trelvik
