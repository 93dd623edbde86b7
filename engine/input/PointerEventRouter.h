#pragma once
// Sends pointer callbacks to scene objects: at the primary pointer's down it casts a ray from the
// main camera through the pointer; the object whose collider is hit gets OnPointerDown on all its
// enabled components, then OnPointerDrag in every frame the pointer moves while held, and
// OnPointerUp when it is lifted, wherever the pointer is by then. A down over nothing sends nothing.
//
//   engine::PointerEventRouter router;                   // the InputService owns one
//   router.SetRaycaster([](const engine::Ray& r, engine::Vector3& point) {
//       return PickSomething(r, point);
//   });
//   router.Route();                                      // once per frame, after Input::NewFrame
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEventData.h"

#include <functional>
#include <vector>

namespace engine {

class PointerEventRouter {
public:
    /// Finds the object under a ray and the point hit; null when nothing is hit.
    using Raycaster = std::function<GameObject*(const Ray&, Vector3& point)>;

    PointerEventRouter();
    /// Replaces the physics ray cast (tests without physics, UI layers in front).
    void SetRaycaster(Raycaster raycaster) { raycast = std::move(raycaster); }
    /// Reads the pointer state of this frame and sends the callbacks that are due.
    void Route();
    /// The object that received the current press, or null.
    GameObject* PressedObject() const { return pressed.Get(); }

private:
    template <class F> void Send(GameObject& target, const char* hook, F&& call);
    Raycaster raycast;
    Ref<GameObject> pressed;
    PointerEventData data;
    std::vector<Ref<Component>> receivers;
};

} // namespace engine
