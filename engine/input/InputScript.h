#pragma once
// A scripted finger for headless runs, bots and benchmarks: presses the primary pointer at a screen
// point (pixels, origin bottom left) on one frame and lifts it after another, through the same
// injection the platform's events take. Add it before the InputService so that each press lands
// in the frame it names (frames count from 0, the first frame the world runs).
//
//   engine::InputScript::Hold hold;
//   if (!engine::InputScript::ParseHold("270,520,30,400", hold, error)) ...   // "X,Y,FIRST,LAST"
//   world.AddService(std::make_unique<engine::InputScript>(std::vector{hold}));
//   world.AddService(std::make_unique<engine::InputService>());
#include "engine/core/Math.h"
#include "engine/core/World.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputScript : public WorldService {
public:
    /// The pointer held at `position` from frame `first` to frame `last`, both included.
    struct Hold {
        Vector2 position{0.0f};
        long first = 0;
        long last = 0;
    };

    explicit InputScript(std::vector<Hold> holds);

    /// Reads "X,Y,FIRST,LAST" (pixels, frames; LAST ≥ FIRST ≥ 0). On failure returns false and
    /// says why in `error`.
    static bool ParseHold(std::string_view text, Hold& hold, std::string& error);

    void BeginFrame(World& world) override;

private:
    std::vector<Hold> holds;
    long frame = 0;
};

} // namespace engine
