/*
 * Filters contacts by tag, then passes an accepted one to the voxel object and sets off the shared
 * blast.
 */
#include "game/bombs/CrushZone.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "game/bombs/BlastZone.h"
#include "voxel/VoxelObject.h"

void CrushZone::Reflect(engine::FieldVisitor& v) {
    v.Field("radius", radius);
    v.Field("force", force);
    v.Field("overrideMax", overrideMax);
    v.Field("collisionScale", collisionScale);
}

void CrushZone::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("OrbitObj")) return;
    // The tag must be on the touched object itself, but the voxel object may sit on an ancestor;
    // without one there is no blast either.
    auto* voxels = collision.gameObject->GetComponentInParent<Trelvik::VoxelObject>();
    if (!voxels) return;
    voxels->OnVoxelCollision(collision, collisionScale);
    BlastZone::Explode(gameObject(), radius, force, overrideMax, BlastZone::Push::ContinuousForce);
}
