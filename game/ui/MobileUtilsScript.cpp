/*
 * Collects one rate per frame in Update, averages them when the interval runs out, and draws the
 * last average in OnGUI. The number shown therefore stays still between refreshes.
 */
#include "game/ui/MobileUtilsScript.h"

#include "engine/core/Time.h"

#include <cstdio>

void MobileUtilsScript::Reflect(engine::FieldVisitor& v) {
    v.Field("updateInterval", updateInterval);
}

void MobileUtilsScript::Start() {
    timeleft = updateInterval;
    textStyle.fontStyle = engine::FontStyle::Bold;
    textStyle.normal.textColor = {1.0f, 1.0f, 1.0f, 1.0f};
    textStyle.fontSize = 55;
}

void MobileUtilsScript::Update() {
    const float dt = engine::Time::deltaTime;
    timeleft -= dt;
    // A paused frame (dt 0) has no rate; counting it would put an infinity into the mean for good.
    if (dt > 0.0f) {
        // Multiplying by the time scale cancels the scaling of dt: at scale 0.5, a dt of 0.01
        // counts as 50 frames per second.
        accum += engine::Time::timeScale / dt;
        ++frames;
    }
    if (timeleft <= 0.0f) {
        // An interval with no counted frame keeps the previous figure.
        if (frames > 0) fps = accum / static_cast<float>(frames);
        timeleft = updateInterval;
        accum = 0.0f;
        frames = 0;
    }
}

std::string MobileUtilsScript::Label() const {
    char text[48];
    std::snprintf(text, sizeof text, "%.2fFPS", static_cast<double>(fps));
    return text;
}

void MobileUtilsScript::OnGUI() {
    engine::GUI::Label({111.0f, 55.0f, 100.0f, 25.0f}, Label(), textStyle);
}
