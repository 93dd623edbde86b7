#pragma once
// The contact relay: sits on a voxel object's mesh object and, when that mesh begins touching
// something, reports the contact to the voxel object it touched (not to its own), so a falling
// piece damages what it lands on. The voxel object adds it at build time when `addVoxelCollider`
// is set.
//
//   auto& relay = meshObject.AddComponent<Trelvik::VoxelCollider>();
//   relay.collisionScale = 2.0f;     // impact speed x 2 = strength passed on
//   relay.onlyDetectRb = true;       // only bodies, whose voxel object is their direct parent
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace Trelvik {

class VoxelCollider : public engine::Component {
public:
    float collisionScale = 1.0f; ///< factor from the contact's relative speed to the strength passed on
    bool onlyDetectRb = false;   ///< report only parties with a rigid body, to their parent's voxel object

    void OnCollisionEnter(const engine::Collision& collision) override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("collisionScale", collisionScale);
        v.Field("onlyDetectRb", onlyDetectRb);
    }
};

} // namespace Trelvik
