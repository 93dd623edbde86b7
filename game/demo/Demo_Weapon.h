#pragma once
// The held weapon of the kit's first-person demo. It lags behind the player's movement (a sway by
// critically damped smoothing), strikes the voxel objects just in front of the camera once every
// `fireCycle` seconds while the primary pointer is held, and with the secondary button is thrown as
// a physics copy, coming back to the hand 3 seconds later.
//
//   {"type": "Trelvik::Demo_Weapon", "mainCamera": "Player/Head", "isHitable": true, "fireCycle": 0.4,
//    "hitStrength": 40, "hitOffset": 1.5, "hitRadius": 0.6, "isThrowable": true,
//    "throwingObject": "prefabs/ThrownHammer.json", "throwingForce": 18, "throwingTorque": 10}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/scene/PrefabRef.h"

namespace Trelvik {

class Demo_Weapon : public engine::Component {
public:
    /// Seconds between a throw and the weapon's return to the hand.
    static constexpr float ReturnDelay = 3.0f;

    // Scene settings.
    float posOffset = 0.02f;        ///< how far the weapon lags per unit of player velocity
    float posSmooth = 0.1f;         ///< smoothing time of the lag, seconds
    engine::Ref<engine::Camera> mainCamera; ///< origin and direction of strikes and throws
    bool isHitable = true;          ///< the weapon strikes
    float fireCycle = 0.5f;         ///< seconds between strikes
    float hitStrength = 30.0f;      ///< strength of each strike
    float hitOffset = 1.5f;         ///< distance of the strike's centre in front of the camera
    float hitRadius = 0.5f;         ///< radius of the strike
    int hitLayer = engine::Physics::AllLayers; ///< layers the strike reaches
    bool isThrowable = true;        ///< the weapon can be thrown
    engine::PrefabRef throwingObject; ///< the thrown copy: a template with a rigid body
    float throwingForce = 15.0f;    ///< speed of the thrown copy along the camera's forward
    float throwingTorque = 10.0f;   ///< scale of the thrown copy's random spin

    void Start() override;
    void Update() override;
    /// Puts the weapon back into the hand: every renderer on and below it shows again.
    void Activate();

    /// Whether the weapon is in the hand (false while thrown).
    bool InHand() const { return exists; }

    void Reflect(engine::FieldVisitor& v);

private:
    void Sway();
    void Strike();
    void Throw();
    engine::Sequence ReturnAfterThrow();

    engine::Ref<engine::Animator> ani;
    float nextTimeToFire = 0.0f;
    engine::Vector3 defaultPos{0.0f};
    engine::Vector3 currentVel{0.0f};
    bool exists = true;
};

} // namespace Trelvik
