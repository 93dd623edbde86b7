/*
 * Clears the shared input state at both ends of its life; each frame gathers events, applies them,
 * then routes callbacks.
 */
#include "engine/input/InputService.h"

#include "engine/input/Input.h"

namespace engine {

InputService::InputService() {
    Input::Reset();
}

InputService::~InputService() {
    Input::Reset();
}

void InputService::BeginFrame(World& world) {
    events.clear();
    if (auto* render = world.GetService<RenderService>()) render->TakeEvents(events);
    Input::NewFrame(events);
    router.Route();
}

} // namespace engine
