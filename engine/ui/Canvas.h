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
//
// A world-space canvas stands at its object's position in the scene, facing the main camera (a
// marker on the structure, a label over a bomb): its rectangle is `referenceResolution` canvas
// units, each `worldUnitsPerCanvasUnit` scene units (times the object's scale) across, drawn over
// the scene at the size that distance gives it. Its object keeps its scene placement; give it no
// RectTransform of its own.
//
//   canvas.renderMode = engine::CanvasRenderMode::WorldSpace;
//   canvas.referenceResolution = {100, 100};
//   canvas.worldUnitsPerCanvasUnit = 0.02f;        // a 2 × 2 unit ring
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
public:
    /// Layout size the UI was designed for; (0, 0) lays out in plain pixels.
    Vector2 referenceResolution{540.0f, 960.0f};
    /// Canvases with a higher order draw over lower ones.
    int sortingOrder = 0;
    /// Over the whole screen, or standing in the scene facing the camera.
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    /// Screen space: scale by the screen's short side over the reference's short side instead of
    /// fitting the whole reference in, so a landscape or a tall screen keeps the portrait sizes
    /// (anchored layout spreads to the screen's edges).
    bool matchShortSide = false;
    /// World space: scene units per canvas unit (before the object's own scale).
    float worldUnitsPerCanvasUnit = 0.01f;

    /// Pixels per canvas unit on the current screen.
    float scaleFactor() const;
    /// The canvas's rectangle in pixels (origin bottom left): the screen, or for a world-space canvas
    /// the rectangle it covers around its object's screen point (empty when behind the camera).
    Rect pixelRect() const;

private:
    /// World space: pixels per canvas unit, with the object's screen point.
    float WorldSpaceScale(Vector3& screenPoint) const;
};

/// The whole screen in pixels (origin bottom left): the renderer's size, or the configured one.
Rect ScreenPixelRect();

} // namespace engine
