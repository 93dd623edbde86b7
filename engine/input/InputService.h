#pragma once
// The world's input stage: at the start of every frame it takes the window's pointer and touch
// events (when a renderer with a window runs), applies the injected ones, and routes pointer
// callbacks to the collider under the pointer.
//
//   world.AddService(engine::CreateRenderService(options));   // first, so its events are pumped
//   world.AddService(std::make_unique<engine::InputService>());
#include "engine/core/World.h"
#include "engine/input/PointerEventRouter.h"
#include "engine/render/RenderService.h"

#include <vector>

namespace engine {

class InputService : public WorldService {
public:
    /// Starts from a clean pointer state.
    InputService();
    ~InputService() override;

    void BeginFrame(World& world) override;
    /// The router, to replace its ray cast.
    PointerEventRouter& Router() { return router; }

private:
    PointerEventRouter router;
    std::vector<PlatformEvent> events;
};

} // namespace engine
