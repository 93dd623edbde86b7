#pragma once
// Plants the level's bomb where the player holds a finger on the structure. Holding the finger
// anywhere charges the ring (UIFill) by 2 per frame; once the ring is full and the bomb object is
// idle (disabled), a ray through the finger must hit the structure ("OrbitObj"), and the bomb goes
// half a unit off the surface, standing along its normal, and is enabled, which arms it. The one
// bomb object is reused for every planting; it disables itself when it has exploded.
//
//   {"type": "ObjectPlacement", "objectToPlace": "Bomb", "bombCount": 3}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class ObjectPlacement : public engine::Component {
public:
    /// The bomb object moved and enabled at each planting.
    engine::Ref<engine::GameObject> objectToPlace;
    /// Bombs left.
    int bombCount = 0;
    /// Set once no bombs are left (in the frame the last one is planted); never cleared.
    bool loseSequenceFlag = false;

    void Update() override;
    /// Plants the bomb under the finger when the finger is over the structure.
    void PlantTheBomb();

    void Reflect(engine::FieldVisitor& v);
};
