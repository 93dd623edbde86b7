#pragma once
// The root of a screen-space UI: every Graphic (Image, Slider, Text) on an object below it is drawn
// over the scene, parents before children, by the UiService. Layout is in canvas units: the canvas
// scales them so that its reference resolution fits the screen (a 540 × 960 layout stays whole on
// any window size).
//
//   auto& canvasObject = engine::GameObject::Create("Canvas");
//   canvasObject.AddComponent<engine::Canvas>();
//   auto& bar = engine::GameObject::Create("Bar");
//   bar.transform().SetParent(&canvasObject.transform());
//   bar.AddComponent<engine::RectTransform>().sizeDelta = {200, 30};
//   bar.AddComponent<engine::Image>().color = {1, 0, 0, 1};
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas : public Component {
public:
    /// Layout size the UI was designed for; (0, 0) lays out in plain pixels.
    Vector2 referenceResolution{540.0f, 960.0f};
    /// Canvases with a higher order draw over lower ones.
    int sortingOrder = 0;

    /// Pixels per canvas unit on the current screen.
    float scaleFactor() const;
    /// The screen in pixels (origin bottom left).
    Rect pixelRect() const;
};

/// The whole screen in pixels (origin bottom left): the renderer's size, or the configured one.
Rect ScreenPixelRect();

} // namespace engine
