#pragma once
// The ears of the scene: positional sources are heard from this object's place and orientation
// (its forward is where the listener looks, its up is up). Put one on the main camera; when there
// are several enabled listeners the first one enabled is used, and with none the listener stays
// at the world origin looking down +Z.
//
//   camera.AddComponent<engine::AudioListener>();
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
