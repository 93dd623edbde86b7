#pragma once
// The action of a win screen's button: the next level, the win screen hidden, the game back to
// normal speed and the loading screen up while the level loads.
//
//   {"type": "NextLevelButton", "winScreen": "Overlay/WinScreen"}
//   button: {"type": "engine::Button", "onClick": [{"target": "Overlay/WinScreen/Next", "method": "OnClickButton"}]}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class NextLevelButton : public engine::Component {
public:
    /// The win screen the button hides.
    engine::Ref<engine::GameObject> winScreen;

    void OnClickButton();

    void Reflect(engine::FieldVisitor& v) { v.Field("winScreen", winScreen); }
};
