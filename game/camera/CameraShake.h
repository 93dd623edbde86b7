#pragma once
// Shakes the camera it sits on after a blast: `Blast` adds "trauma" that falls with the distance
// from the blast measured in blast radii, so a big level's big bomb seen from far shakes about as
// much as a small one seen from close; the view is offset across the screen by up to `maxOffset` ×
// the distance to the blast × trauma² (the same share of the screen near and far), the trauma
// decaying by `decay` a second. The offset is taken back before the next one
// is put on, unless something else has moved the camera meanwhile (a swipe of the orbit).
//
//   {"type": "CameraShake", "maxOffset": 0.015, "decay": 1.6}
//   CameraShake::Blast(bombPosition, bombRadius);   // every CameraShake in the scene
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class CameraShake : public engine::Component {
public:
    /// Largest offset at full trauma, as a share of the distance to the blast.
    float maxOffset = 0.015f;
    /// Trauma lost per second.
    float decay = 1.6f;
    /// Shakes per second.
    float frequency = 18.0f;
    /// Blast distance (in radii) within which the shake is full, and beyond which there is none.
    float fullWithin = 4.0f;
    float noneBeyond = 60.0f;

    /// A blast of `radius` at `position` shakes every camera shake in the scene by its distance.
    static void Blast(engine::Vector3 position, float radius);
    /// Adds the trauma of a blast at `distance` of `radius` away (0..1 added, capped at 1 in total).
    void AddBlast(float distance, float radius);
    float Trauma() const { return trauma; }

    void LateUpdate() override;

    void Reflect(engine::FieldVisitor& v);

private:
    float trauma = 0.0f;
    float scale = 0.0f; ///< world units per offset unit: the distance to the last blast
    float clock = 0.0f;
    engine::Vector3 applied{0.0f};
    engine::Vector3 shakenAt{0.0f};
};
