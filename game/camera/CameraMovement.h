#pragma once
// Orbits the camera around the structure under the player's swipes. A swipe across the whole width
// of the screen turns the camera by `maxRotationInOneSwipe` degrees about the world's vertical, one
// across the whole height by as much about the camera's own horizontal axis; the camera keeps
// looking at the centre of the target's drawn bounds from `distanceToTarget` away. A tap on a piece
// of the structure ("OrbitObj") makes that piece the target; no target stops the orbit.
//
// With `retargetOnLift` the touched piece becomes the target only when the finger lifts without a
// bomb having gone in during that press, and the view eases over to it in `retargetSeconds`: a
// finger charging a bomb never has the structure moved out from under it. A finger held still never
// moves the view, and a swipe eases from where the view looks over to the target's centre.
//
//   {"type": "CameraMovement", "cam": "Main Camera", "distanceToTarget": 18, "retargetOnLift": true}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Camera.h"

class CameraMovement : public engine::Component {
public:
    /// The object orbited; none leaves the camera where it is.
    engine::Ref<engine::GameObject> target;
    /// Retarget when the finger lifts (no bomb planted in that press) and ease, not at the touch.
    bool retargetOnLift = false;
    /// Seconds the view takes to ease over to a new target (with `retargetOnLift`).
    float retargetSeconds = 0.33f;

    void Start() override;
    void Update() override;

    /// The scene file sets the private settings below through this, as an editor would.
    void Reflect(engine::FieldVisitor& v);

private:
    /// Tests set the scene settings as a scene file does.
    friend struct CameraMovementTestAccess;

    // Scene settings, set in the scene file only.
    /// The camera that is moved.
    engine::Ref<engine::Camera> cam;
    /// Distance from the centre of the target's bounds to the camera.
    float distanceToTarget = 10.0f;
    /// Degrees per swipe across the full screen (0 to 360).
    int maxRotationInOneSwipe = 180;

    /// Where the orbit centres: the middle of the target's drawn bounds (its position without a renderer).
    engine::Vector3 TargetCentre() const;
    static engine::Vector3 CentreOf(const engine::GameObject& piece);
    /// The point the orbit turns about: the target's centre, or on the way to it while easing.
    engine::Vector3 OrbitCentre() const;
    /// Touch and lift with `retargetOnLift`: remember the piece pressed, retarget to it on lift.
    void RememberPressedPiece();
    void RetargetOnLift();

    /// With `retargetOnLift`: how far (viewport units) a finger may wander and still be held still.
    static constexpr float StillRadius = 0.01f;

    /// Pointer position of the previous frame, in `cam`'s viewport coordinates.
    engine::Vector3 previousPosition{0.0f};
    /// The piece under the finger when it went down, and the plantings counted then.
    engine::Ref<engine::GameObject> pressedPiece;
    int plantedAtPress = 0;
    /// Where the view looked when the ease began, and how far into it we are (negative: none).
    engine::Vector3 easeFrom{0.0f};
    float easeElapsed = -1.0f;
    /// With `retargetOnLift`: the finger has moved since it went down.
    bool swiping = false;
};
