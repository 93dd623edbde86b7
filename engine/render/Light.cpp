/*
 * Finds the scene's light by scanning the current world's enabled components in order, giving null
 * without a world.
 */
#include "engine/render/Light.h"

#include "engine/core/World.h"

namespace engine {

Light* Light::Main() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    for (Component* c : world->EnabledComponents())
        if (c && c->isActiveAndEnabled())
            if (auto* light = c->As<Light>()) return light;
    return nullptr;
}

} // namespace engine
