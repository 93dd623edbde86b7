/*
 * Enabling registers the listener with the current world's AudioService and disabling removes it,
 * where having no world left is accepted too.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioService.h"
#include "engine/core/World.h"

namespace engine {

void AudioListener::OnEnable() {
    if (auto* service = World::Current().GetService<AudioService>()) service->AddListener(*this);
}

void AudioListener::OnDisable() {
    if (auto* world = World::CurrentOrNull())
        if (auto* service = world->GetService<AudioService>()) service->RemoveListener(*this);
}

} // namespace engine
