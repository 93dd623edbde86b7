#pragma once
// The contact bomb: whenever a contact begins between its collider and the structure ("OrbitObj"),
// it hands the contact to the structure's voxel object as an impact and explodes at once, damaging
// the voxel objects in `radius` and pushing the rigid bodies there with a steady force. It stays
// armed: every new contact with the structure explodes again.
//
//   {"type": "CrushZone", "radius": 2, "force": 40, "overrideMax": 0, "collisionScale": 1}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class CrushZone : public engine::Component {
public:
    float radius = 0.0f;         ///< reach of the blast
    float force = 0.0f;          ///< strength given to each voxel object, and the push
    float overrideMax = 0.0f;    ///< limit passed on with each destruction
    float collisionScale = 1.0f; ///< scale of the contact handed to the structure

    void OnCollisionEnter(const engine::Collision& collision) override;

    void Reflect(engine::FieldVisitor& v);
};
