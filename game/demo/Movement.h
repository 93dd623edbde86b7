#pragma once
// The first-person player of the destruction kit's demo scenes, cut down to what the held weapon
// reads: a rigid body that walks along the look direction and the player's velocity seen from that
// direction. The walk comes from the keyboard (W/A/S/D) added to `walkInput` (x to the right, y
// forwards, each -1..1), which a controller, a bot or a test may set; the body keeps its own fall.
//
//   Trelvik::Movement::Instance->walkInput = {0, 1};          // walk forwards
//   engine::Vector3 v = Trelvik::Movement::Instance->RelativeVelocity();
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {
class Rigidbody;
}

namespace Trelvik {

class Movement : public engine::Component {
public:
    /// The player of the scene: the first Movement to wake while no other is alive.
    static inline engine::Ref<Movement> Instance;

    /// Walking speed in units per second.
    float walkSpeed = 4.0f;
    /// Which way to walk besides the keys: x to the right, y forwards (each -1..1).
    engine::Vector2 walkInput{0.0f};

    /// The walk of this step: the keys and `walkInput` together, at most 1 long.
    engine::Vector2 Walk() const;
    /// The look direction (the camera rig); this object when unset.
    engine::Ref<engine::GameObject> head;

    /// The player's velocity in the look direction's frame: x to the right, z forwards; y is 0.
    engine::Vector3 RelativeVelocity() const;
    /// Vertical speed of the body (negative while falling).
    float FallSpeed() const;

    void Awake() override;
    void FixedUpdate() override;

    void Reflect(engine::FieldVisitor& v);

private:
    /// The look direction flattened onto the ground, and its right.
    void GroundAxes(engine::Vector3& forward, engine::Vector3& right) const;
    engine::Ref<engine::Rigidbody> body;
};

} // namespace Trelvik
