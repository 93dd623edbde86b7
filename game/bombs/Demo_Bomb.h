#pragma once
// The timed bomb: every time its object is enabled it counts down `triggerDelay` seconds of game
// time, explodes (the "Explode" effect, damage to the voxel objects in `radius`, a push on the
// rigid bodies there that weakens with distance) and disables its own object. Enabling the object
// again re-arms it, which is how the bomb planting reuses one bomb for the whole level.
// The countdown label (`counterObject`, with a BasicTimer) runs beside the explosion's own wait.
//
//   {"type": "Trelvik::Demo_Bomb", "radius": 3, "force": 60, "overrideMax": 0, "triggerDelay": 3,
//    "counterObject": "Bomb/Counter"}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/ValidationReport.h"

namespace Trelvik {

class Demo_Bomb : public engine::Component {
public:
    float radius = 0.0f;       ///< reach of the blast
    float force = 0.0f;        ///< strength given to each voxel object; the push is force / distance
    float overrideMax = 0.0f;  ///< limit passed on with each destruction
    float triggerDelay = 0.0f; ///< seconds from arming to the blast, and where the display starts
    /// Seconds left on the display countdown (read by BasicTimer).
    float timer = 0.0f;
    /// Shown while the display countdown runs.
    engine::Ref<engine::GameObject> counterObject;

    void Start() override;
    void OnEnable() override;
    void Update() override;

    /// Whether the display countdown is running.
    bool TimerRunning() const { return timerBool; }

    void Reflect(engine::FieldVisitor& v);
    /// The ranges a bomb can work in; the loader warns about values outside them.
    static constexpr float MinRadius = 0.1f;        ///< below this the sphere reaches no voxel
    static constexpr float MaxRadius = 1000.0f;     ///< past this one bomb reaches the whole world
    static constexpr float MaxForce = 1.0e7f;       ///< past this the push throws bodies out of the world
    static constexpr float MaxTriggerDelay = 60.0f; ///< a level is lost 15 s after its last bomb
    void Validate(engine::ValidationReport& report) const;

private:
    engine::Sequence Countdown();
    void Explode();

    bool timerBool = false;
};

} // namespace Trelvik
