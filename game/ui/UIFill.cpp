/*
 * Keeps a clamped charge and mirrors it in the fill image, while Update separately handles where
 * and whether the ring is seen. Add and Deduct are called from outside; holding the pointer here
 * moves the ring but does not charge it.
 */
#include "game/ui/UIFill.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/pointer/PointerRay.h"

#include <algorithm>

void UIFill::Reflect(engine::FieldVisitor& v) {
    v.Field("maxValue", maxValue);
    v.Field("fill", fill);
    v.Field("outline", outline);
    v.Field("currentValue", currentValue);
}

void UIFill::Add(int i) {
    // With maxValue 100, adding 2 to 99 gives 100.
    currentValue = std::min(currentValue + i, maxValue);
    ShowFill();
}

void UIFill::Deduct(int i) {
    currentValue = std::max(currentValue - i, 0);
    ShowFill();
}

void UIFill::ShowFill() {
    if (!fill) return;
    // A ring set up without a size would divide by zero: show it full rather than not at all.
    fill->fillAmount = maxValue > 0 ? static_cast<float>(currentValue) / static_cast<float>(maxValue) : 1.0f;
}

// Switches the images' own objects. Update has to keep running to show them again, so this
// component belongs on a different object.
void UIFill::SetRingVisible(bool visible) {
    if (fill) fill->gameObject().SetActive(visible);
    if (outline) outline->gameObject().SetActive(visible);
}

void UIFill::Start() {
    SetRingVisible(false);
    if (!Instance) Instance = this;
    if (maxValue < 1) engine::Log::Warning("UIFill has a maxValue below 1: every held frame plants", this);
    currentValue = 0;
    if (fill) fill->fillAmount = 1.0f;
}

void UIFill::Update() {
    if (!engine::Input::GetMouseButton(0)) {
        // Letting go only hides the ring; the charge stays until Deduct is called.
        SetRingVisible(false);
        return;
    }
    engine::RaycastHit hit;
    if (!PointerRay::Cast(hit) || !PointerRay::HitTagged(hit, "OrbitObj")) return;
    SetRingVisible(true);
    transform().SetPosition(hit.point + hit.normal * 0.5f);
    if (const engine::Camera* camera = engine::Camera::main()) {
        const engine::Transform& c = camera->transform();
        // Looking along the camera's forward direction, not at the camera's position, keeps the
        // ring parallel to the screen even near its edges.
        transform().LookAt(transform().position() + c.forward(), c.up());
    }
}
