#pragma once
// `--fps`: the frame-rate overlay (MobileUtilsScript) in every scene, also those that place none,
// as the levels do not. Looks once after each scene change, not every frame.
//
//   if (options.fps) world.AddService(std::make_unique<demolition::FrameRateFlag>());
#include "engine/core/World.h"

namespace demolition {

class FrameRateFlag : public engine::WorldService {
public:
    void BeginFrame(engine::World& world) override;
    void SceneUnloaded(engine::World&) override { sceneChanged = true; }

private:
    bool sceneChanged = true;
};

} // namespace demolition
