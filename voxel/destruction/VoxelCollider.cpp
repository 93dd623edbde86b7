/*
 * Hands a new contact to the voxel object on the other side, along with this relay's scale factor;
 * whether it does damage is decided there.
 */
#include "voxel/destruction/VoxelCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "voxel/VoxelObject.h"

namespace Trelvik {

void VoxelCollider::OnCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other) return;
    VoxelObject* target = nullptr;
    if (onlyDetectRb) {
        if (!collision.rigidbody) return;
        engine::Transform* parent = other->transform().parent();
        if (!parent) return;
        target = parent->gameObject().GetComponent<VoxelObject>();
    } else {
        // The search goes upward first; children are tried only when it finds nothing.
        target = other->GetComponentInParent<VoxelObject>();
        if (!target) target = other->GetComponentInChildren<VoxelObject>();
    }
    if (target) target->OnVoxelCollision(collision, collisionScale);
}

} // namespace Trelvik
