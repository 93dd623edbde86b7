#include "engine/ui/Button.h"

#include "engine/core/World.h"

namespace engine {

void ClickEvent::Invoke() const {
    // Copy first: a listener may add or remove listeners.
    auto calls = listeners;
    for (auto& call : calls)
        if (call) call();
}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    if (World* world = World::CurrentOrNull())
        world->Invoke(*this, "onClick", [&] { onClick.Invoke(); });
    else
        onClick.Invoke();
}

} // namespace engine
