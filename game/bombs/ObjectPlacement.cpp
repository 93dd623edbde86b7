/*
 * Turns a held press into a planted bomb. Update charges the shared ring while the button is down,
 * and a full ring with an idle bomb object leads to PlantTheBomb, which casts the ray, moves the
 * bomb and enables it. The bomb count links the steps: it gates the charging, its drop shows
 * Update that a bomb went in, and at zero it raises the lose flag.
 */
#include "game/bombs/ObjectPlacement.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/bombs/PlantingTally.h"
#include "game/pointer/PointerRay.h"
#include "game/ui/UIFill.h"
#include "voxel/destruction/VoxelCollider.h"

#include <string>

void ObjectPlacement::Reflect(engine::FieldVisitor& v) {
    v.Field("objectToPlace", objectToPlace);
    v.Field("bombCount", bombCount);
    v.Field("loseSequenceFlag", loseSequenceFlag);
}

void ObjectPlacement::Validate(engine::ValidationReport& report) const {
    if (bombCount < 1)
        report.Warn("bombCount", engine::ValidationReport::Value(bombCount) +
                                     ": no bomb can be planted, so the level can be neither played nor lost");
}

void ObjectPlacement::Start() {
    voxelCollider = engine::FindObjectOfType<Trelvik::VoxelCollider>();
}

void ObjectPlacement::Update() {
    if (UIFill* ring = UIFill::Instance.Get()) {
        // A finger held anywhere charges; only the planting looks at what is under it.
        if (engine::Input::GetMouseButton(0) && bombCount >= 1) ring->Add(2);
        if (engine::Input::GetMouseButtonUp(0)) ring->Deduct(ring->currentValue);
        // A full ring is not emptied here while the bomb object is still active, so a finger kept
        // down gets its planting attempt once the bomb is idle again.
        if (ring->currentValue >= ring->maxValue && bombCount >= 1 && objectToPlace && !objectToPlace->activeSelf()) {
            const int before = bombCount;
            PlantTheBomb();
            // PlantTheBomb returns no result, so an unchanged count is the sign that the ray found
            // no structure. PlayerFeedback watches this counter.
            if (bombCount == before) ++missedCharges;
            // The ring starts again whether or not a bomb went in; its picture follows at the next
            // Add or Deduct.
            ring->currentValue = 0;
        }
    }
    if (bombCount <= 0) loseSequenceFlag = true;
}

void ObjectPlacement::PlantTheBomb() {
    engine::RaycastHit hit;
    // Leaves before anything is changed when there is nowhere to plant. The count is not tested
    // here, so callers check it first.
    if (!objectToPlace || !PointerRay::Cast(hit) || !PointerRay::HitTagged(hit, "OrbitObj")) return;
    engine::Transform& bomb = objectToPlace->transform();
    bomb.SetPosition(hit.point + hit.normal * 0.5f);
    bomb.SetRotation(engine::Quat::FromToRotation(engine::Vec3::up, hit.normal));
    // Enabled only once it is in place, because enabling starts a Demo_Bomb's countdown.
    objectToPlace->SetActive(true);
    --bombCount;
    PlantingTally::Record(engine::Time::time);
    engine::Log::Info("bomb planted at " + engine::Vec3::ToString(bomb.position()) + " on " +
                          hit.transform()->root().gameObject().GetName() + ", " + std::to_string(bombCount) +
                          " left",
                      this);
}

engine::Sequence ObjectPlacement::BombHasBeenPlanted() {
    if (!voxelCollider) co_return;
    // Only references from here on: the sequence may outlive this component (it runs on the relay).
    engine::GameObject& structure = voxelCollider->gameObject();
    engine::Ref<engine::Rigidbody> body = structure.GetComponent<engine::Rigidbody>();
    engine::Ref<engine::MeshCollider> collider = structure.GetComponent<engine::MeshCollider>();
    // Within this sequence the collider is non-convex only while the body is kinematic: convexity
    // returns after 0.15 s, and the body is freed at 0.65 s.
    if (body) body->SetIsKinematic(true);
    if (collider) collider->SetConvex(false);
    co_await engine::WaitSeconds(0.15f);
    if (collider) collider->SetConvex(true);
    co_await engine::WaitSeconds(0.5f);
    if (body) body->SetIsKinematic(false);
}
