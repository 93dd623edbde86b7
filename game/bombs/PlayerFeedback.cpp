/*
 * Turns changes in the bomb level's state into sounds and on-screen hints. Nothing calls it when
 * something happens: Update compares the ring's charge, the bomb count, the missed charges and the
 * countdown second with the copies it kept from the frame before, reacts to the difference and
 * then stores the new values. Start takes the first copies, so the state a level opens with sets
 * nothing off. The hint marker is placed anew each frame for as long as it is active.
 */
#include "game/bombs/PlayerFeedback.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/bombs/Demo_Bomb.h"
#include "game/bombs/ObjectPlacement.h"
#include "game/ui/UIFill.h"

#include <glm/geometric.hpp>

#include <cmath>

void PlayerFeedback::Reflect(engine::FieldVisitor& v) {
    v.Field("hintText", hintText);
    v.Field("hintMarker", hintMarker);
    v.Field("hintPiece", hintPiece);
    v.Field("pulseRate", pulseRate);
    v.Field("pulseGrowth", pulseGrowth);
    v.Field("missText", missText);
    v.Field("missSeconds", missSeconds);
    v.Field("chargeSound", chargeSound);
    v.Field("plantSound", plantSound);
    v.Field("tickSound", tickSound);
    v.Field("missSound", missSound);
}

void PlayerFeedback::Start() {
    placement = engine::FindObjectOfType<ObjectPlacement>();
    if (placement) {
        bombsSeen = placement->bombCount;
        missesSeen = placement->missedCharges;
        // Looked up once, which is enough because the same bomb object is reused for each
        // planting.
        if (placement->objectToPlace) bomb = placement->objectToPlace->GetComponent<Trelvik::Demo_Bomb>();
    }
    // The authored size is kept as the base of the pulse, so the growth never builds on an already
    // enlarged marker.
    if (hintMarker) markerScale = hintMarker->transform().localScale();
    if (missText) missText->gameObject().SetActive(false);
}

void PlayerFeedback::Update() {
    if (!placement) return;
    // The ring started to fill where a bomb can go.
    UIFill* ring = UIFill::Instance.Get();
    const int charge = ring ? ring->currentValue : 0;
    // Only the step from zero sounds, so a charge plays one tone. ObjectPlacement puts the ring
    // back to 0 after a full charge, so a finger that stays down can start another tone.
    if (ring && lastCharge == 0 && charge > 0 && ring->fill && ring->fill->gameObject().activeSelf())
        Play(chargeSound, ring->transform().position());
    lastCharge = charge;

    if (placement->bombCount < bombsSeen) {
        if (placement->objectToPlace) Play(plantSound, placement->objectToPlace->transform().position());
        if (hintText) hintText->gameObject().SetActive(false);
        if (hintMarker) hintMarker->SetActive(false);
    }
    // Copied every frame, not just after a drop, so a count that rises is taken over silently and
    // the next planting is still noticed.
    bombsSeen = placement->bombCount;

    if (placement->missedCharges > missesSeen) {
        Play(missSound,
             engine::Camera::main() ? engine::Camera::main()->transform().position() : engine::Vector3(0.0f));
        if (missText) missText->gameObject().SetActive(true);
        // Restarts the clock, so a second miss while the line is showing keeps it up for the full
        // time again.
        missShownFor = 0.0f;
    }
    missesSeen = placement->missedCharges;
    // Negative means no line is showing; the first test then also keeps the clock from advancing.
    if (missShownFor >= 0.0f && (missShownFor += engine::Time::deltaTime) >= missSeconds) {
        missShownFor = -1.0f;
        if (missText) missText->gameObject().SetActive(false);
    }

    // A tick as the bomb's countdown passes each whole second.
    if (bomb && bomb->gameObject().activeInHierarchy()) {
        // Rounding up makes the value change just as a whole second is reached: 2.01 gives 3 and
        // 2.0 gives 2, which ticks. The first frame of a countdown only records its second, since
        // lastTick is still -1.
        const int second = static_cast<int>(std::ceil(bomb->timer));
        if (second != lastTick && lastTick >= 0) Play(tickSound, bomb->transform().position());
        lastTick = second;
    } else {
        lastTick = -1;
    }

    if (hintMarker && hintMarker->activeSelf()) PlaceMarker();
}

namespace {
/// The piece's drawn box, else its collider's, else a point at its position.
engine::Bounds DrawnOrSolidBounds(const engine::GameObject& piece) {
    const auto* renderer = piece.GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = piece.GetComponentInChildren<engine::MeshRenderer>();
    if (renderer) return renderer->bounds();
    if (const auto* collider = piece.GetComponent<engine::Collider>()) return collider->bounds();
    return {piece.transform().position(), engine::Vector3(0.0f)};
}
} // namespace

void PlayerFeedback::PlaceMarker() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || !hintPiece) return;
    // In front of the piece's middle, facing the camera, so it reads as "here".
    const engine::Bounds box = DrawnOrSolidBounds(*hintPiece);
    const engine::Transform& eye = camera->transform();
    const engine::Vector3 towardsEye = glm::normalize(eye.position() - box.center);
    engine::Transform& marker = hintMarker->transform();
    // The offset is the length of the extents, so it grows with the piece: extents of (1, 2, 2)
    // put the marker 3 units from the centre. A box without size leaves it at the centre.
    marker.SetPosition(box.center + towardsEye * glm::length(box.extents));
    marker.SetRotation(eye.rotation());
    pulseClock += engine::Time::deltaTime;
    // Runs smoothly from 0 to 1 and back. At 1.5 pulses per second the top comes after a third of
    // a second, where a growth of 0.25 gives 1.25 times the base size.
    const float pulse = 0.5f - 0.5f * std::cos(2.0f * engine::Mathf::PI * pulseRate * pulseClock);
    marker.SetLocalScale(markerScale * (1.0f + pulseGrowth * pulse));
}

void PlayerFeedback::Play(const std::string& sound, engine::Vector3 at) const {
    if (!sound.empty() && SoundManager::Instance) SoundManager::Instance->PlaySound(sound, at, nullptr);
}
