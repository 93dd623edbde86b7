/*
 * Feeds queued finger steps to the engine's input, one per call, tracking the finger's state so a
 * script can be cut short.
 */
#include "app/autoplay/PointerScript.h"

#include "engine/input/Input.h"

namespace autoplay {

bool PointerScript::Next() {
    if (steps.empty()) return false;
    const Step step = steps.front();
    steps.pop_front();
    switch (step.kind) {
    case Kind::Down:
        engine::Input::InjectPointerDown(step.at);
        held = true;
        position = step.at;
        break;
    case Kind::Move:
        engine::Input::InjectPointerMove(step.at);
        position = step.at;
        break;
    case Kind::Up:
        engine::Input::InjectPointerUp(step.at);
        held = false;
        position = step.at;
        break;
    // Uses up a call, which prolongs a hold.
    case Kind::Wait:
        break;
    }
    return true;
}

void PointerScript::Cancel() {
    steps.clear();
    // Any queued lift is gone now, so a held finger must be lifted here.
    if (held) {
        engine::Input::InjectPointerUp(position);
        held = false;
    }
}

} // namespace autoplay
