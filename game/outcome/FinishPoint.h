#pragma once
// A goal for a ball level: when an object tagged "Ball" enters the trigger, the game slows almost to
// a halt (time scale 0.001), "NextLevelSound" plays at the finish and the GUI manager's win screen
// shows. The game speed comes back with the win screen's button or the next scene's finish point.
//
//   {"type": "FinishPoint"}      (on an object with a trigger collider)
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class FinishPoint : public engine::Component {
public:
    /// The game speed while the win screen is up.
    static constexpr float WinTimeScale = 0.001f;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Reflect(engine::FieldVisitor&) {}
};
