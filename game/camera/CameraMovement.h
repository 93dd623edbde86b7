#pragma once
// Orbits the camera around the structure under the player's swipes. A swipe across the whole width
// of the screen turns the camera by `maxRotationInOneSwipe` degrees about the world's vertical, one
// across the whole height by as much about the camera's own horizontal axis; the camera keeps
// looking at the centre of the target's drawn bounds from `distanceToTarget` away. A tap on a piece
// of the structure ("OrbitObj") makes that piece the target; no target stops the orbit.
//
//   {"type": "CameraMovement", "cam": "Main Camera", "distanceToTarget": 18}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Camera.h"

class CameraMovement : public engine::Component {
public:
    /// The object orbited; none leaves the camera where it is.
    engine::Ref<engine::GameObject> target;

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

    /// Pointer position of the previous frame, in `cam`'s viewport coordinates.
    engine::Vector3 previousPosition{0.0f};
};
