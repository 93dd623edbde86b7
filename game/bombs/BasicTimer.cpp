#include "game/bombs/BasicTimer.h"

#include "game/bombs/Demo_Bomb.h"

#include <cstdio>

void BasicTimer::Reflect(engine::FieldVisitor& v) {
    v.Field("demo_bomb", demo_bomb);
    v.Field("counterText", counterText);
    v.Field("counterNum", counterNum);
}

float BasicTimer::WholeSeconds(float seconds) {
    // Outside the int range (and for NaN) the conversion yields the lowest int, as the game's
    // countdown has always shown for a bomb that never goes off.
    if (!(seconds > -2147483649.0f && seconds < 2147483648.0f)) return -2147483648.0f;
    // Through int, as the label always has: -0.5 shows 0, not -0.
    return static_cast<float>(static_cast<int>(seconds));
}

std::string BasicTimer::GeneralFormat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
    return text;
}

void BasicTimer::Update() {
    if (!demo_bomb) return;
    const auto* bomb = demo_bomb->gameObject().GetComponent<Trelvik::Demo_Bomb>();
    if (!bomb) return;
    counterNum = WholeSeconds(bomb->timer);
    if (counterText) counterText->SetText(GeneralFormat(counterNum));
}
