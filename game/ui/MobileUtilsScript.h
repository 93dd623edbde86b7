#pragma once
// The frame-rate overlay: the mean of the per-frame rates over the last `updateInterval` seconds,
// drawn at the top left as "60.00FPS". A development aid; nothing depends on it.
//
//   {"type": "MobileUtilsScript", "updateInterval": 0.5}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/GUI.h"

#include <string>

class MobileUtilsScript : public engine::Component {
public:
    /// Seconds of (scaled) frame time between refreshes.
    float updateInterval = 0.5f;

    void Start() override;
    void Update() override;
    void OnGUI() override;

    /// The text drawn ("60.00FPS").
    std::string Label() const;

    void Reflect(engine::FieldVisitor& v);

private:
    float accum = 0.0f;   ///< sum of the per-frame rates of the current interval
    int frames = 0;       ///< frames counted in the current interval
    float timeleft = 0.0f;///< time left in the current interval
    float fps = 0.0f;     ///< the value shown
    engine::GUIStyle textStyle;
};
