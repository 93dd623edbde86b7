/*
 * Polls the goal zone each frame and writes the whole seconds left into the label.
 */
#include "game/outcome/LoseCountdown.h"

#include "engine/ui/Text.h"
#include "game/outcome/FinalSequence.h"

#include <cmath>
#include <string>

void LoseCountdown::Reflect(engine::FieldVisitor& v) {
    v.Field("goal", goal);
    v.Field("label", label);
    v.Field("color", color);
    v.Field("warnColor", warnColor);
    v.Field("warnSeconds", warnSeconds);
}

void LoseCountdown::Update() {
    if (!label) return;
    const float left = goal ? goal->LoseSecondsLeft() : -1.0f;
    // A missing goal gives -1, so the first test short-circuits before `goal` is dereferenced.
    if (left <= 0.0f || goal->WinStarted()) {
        if (!label->text.empty()) label->SetText("");
        return;
    }
    // Rounds up: 4.2 shows "5 s", and zero never appears.
    const int shown = static_cast<int>(std::ceil(left));
    label->SetText(std::to_string(shown) + " s");
    label->color = left <= warnSeconds ? warnColor : color;
}
