/*
 * Turns the frame's button 0 state into callbacks on one object, chosen by a ray cast at the down
 * and remembered in `pressed` until the up. Route decides what is due and fills `data`; Send
 * delivers it to the object's components through the world.
 */
#include "engine/input/PointerEventRouter.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace engine {

PointerEventRouter::PointerEventRouter() {
    raycast = [](const Ray& ray, Vector3& point) -> GameObject* {
        RaycastHit hit;
        if (!Physics::Raycast(ray, hit) || !hit.collider) return nullptr;
        point = hit.point;
        return &hit.collider->gameObject();
    };
}

template <class F> void PointerEventRouter::Send(GameObject& target, const char* hook, F&& call) {
    World* world = World::CurrentOrNull();
    if (!world) return;
    // Take the list first: a callback may add or remove components on the object.
    receivers.clear();
    for (const auto& c : target.Components()) receivers.emplace_back(c.get());
    for (const Ref<Component>& ref : receivers) {
        Component* c = ref.Get();
        // Checked right before each call, since an earlier callback may have disabled this
        // component or deactivated the object.
        if (!c || !c->isActiveAndEnabled() || !target.activeInHierarchy()) continue;
        world->Invoke(*c, hook, [&] { call(*c); });
    }
}

void PointerEventRouter::Route() {
    Vector2 position(Input::mousePosition());
    // Measured against the position of the previous Route call, so it must be computed before that
    // is overwritten.
    data.delta = position - data.position;
    data.position = position;
    if (Input::GetMouseButtonDown(0)) {
        // Cleared before the cast, so a miss leaves no target for later drags or the up.
        pressed.Reset();
        data.button = 0;
        data.pressPosition = position;
        // A new touch can land far from the last one; that jump is not a movement.
        data.delta = {0, 0};
        if (Camera* cam = Camera::main()) {
            Vector3 point(0.0f);
            if (GameObject* hit = raycast(cam->ScreenPointToRay(Vector3(position, 0.0f)), point)) {
                pressed = hit;
                data.pressWorldPosition = point;
                Send(*hit, "OnPointerDown", [&](Component& c) { c.OnPointerDown(data); });
            }
        }
    } else if (Input::GetMouseButton(0) && data.delta != Vector2(0.0f)) {
        if (GameObject* target = pressed.Get())
            Send(*target, "OnPointerDrag", [&](Component& c) { c.OnPointerDrag(data); });
    }
    // Not an `else`, so a tap that starts and ends within one frame gets both its down and its up.
    if (Input::GetMouseButtonUp(0)) {
        if (GameObject* target = pressed.Get()) {
            Send(*target, "OnPointerUp", [&](Component& c) { c.OnPointerUp(data); });
        }
        pressed.Reset();
    }
}

} // namespace engine
