#pragma once
// Plants the level's bomb where the player holds a finger on the structure. Holding the finger
// anywhere charges the ring (UIFill) by 2 per frame; once the ring is full and the bomb object is
// idle (disabled), a ray through the finger must hit the structure ("OrbitObj"), and the bomb goes
// half a unit off the surface, standing along its normal, and is enabled, which arms it. The one
// bomb object is reused for every planting; it disables itself when it has exploded. Each planting
// is logged ("bomb planted at (x, y, z) on NAME, N left").
//
//   {"type": "ObjectPlacement", "objectToPlace": "Bomb", "bombCount": 3}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/ValidationReport.h"
#include "engine/sequence/Sequence.h"

namespace Trelvik {
class VoxelCollider;
}

class ObjectPlacement : public engine::Component {
public:
    /// The bomb object moved and enabled at each planting.
    engine::Ref<engine::GameObject> objectToPlace;
    /// Bombs left.
    int bombCount = 0;
    /// Set once no bombs are left (in the frame the last one is planted); never cleared.
    bool loseSequenceFlag = false;
    /// Charges that filled with the finger off the structure (nothing planted); for the player's feedback.
    int missedCharges = 0;

    void Update() override;
    /// Plants the bomb under the finger when the finger is over the structure.
    void PlantTheBomb();
    /// Settles the structure that carries the scene's contact relay after a planting: its body
    /// kinematic with an exact (non-convex) collider, 0.15 s later a convex collider, 0.5 s after
    /// that the body free again. Meant to run on that object
    /// (`relay->StartSequence(placement.BombHasBeenPlanted())`); nothing in the planting starts it.
    engine::Sequence BombHasBeenPlanted();

    void Start() override;

    void Reflect(engine::FieldVisitor& v);
    /// A level needs at least one bomb; the loader warns about a count below that.
    void Validate(engine::ValidationReport& report) const;

    /// The contact relay the settling works on.
    Trelvik::VoxelCollider* VoxelColliderInUse() const { return voxelCollider.Get(); }

private:
    /// The first contact relay of the scene, found before the first frame.
    engine::Ref<Trelvik::VoxelCollider> voxelCollider;
};
