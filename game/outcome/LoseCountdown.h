#pragma once
// The seconds left before a level is lost, once the last bomb is in: a label (under the bomb
// counter) that counts the goal zone's lose wait down, turns `warnColor` in its last `warnSeconds`
// and empties when a piece wins or the wait is over.
//
//   {"type": "LoseCountdown", "goal": "GoalZone", "label": "Canvas/LoseCountdown", "warnSeconds": 5}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {
class Text;
}
class FinalSequence;

class LoseCountdown : public engine::Component {
public:
    /// The goal zone whose lose wait is shown, and the label it is shown in.
    engine::Ref<FinalSequence> goal;
    engine::Ref<engine::Text> label;
    /// The label's colour, and its colour in the last `warnSeconds`.
    engine::Color color{1.0f, 1.0f, 1.0f, 0.95f};
    engine::Color warnColor{1.0f, 0.2f, 0.15f, 1.0f};
    float warnSeconds = 5.0f;

    void Update() override;

    void Reflect(engine::FieldVisitor& v);
};
