#pragma once
// Draws the canvases and clicks their buttons. Each frame, before OnGUI, every enabled Canvas
// (lower sortingOrder first) adds the graphics of its active objects to the renderer's overlay,
// parents before children; after LateUpdate it turns a primary-pointer press and release inside an
// interactable Button's rectangle into a click. Layout works with the null backend too; only the
// drawing needs a GPU.
//
//   world.AddService(std::make_unique<engine::UiService>());
#include "engine/core/World.h"

#include <vector>

namespace engine {

class Button;
class Canvas;
class OverlayBatch;
class Transform;

class UiService : public WorldService {
public:
    void LateFrame(World& world) override;
    void BeginGui(World& world) override;

    /// Adds every canvas of the world to `batch` (the renderer's overlay in a frame).
    void DrawCanvases(World& world, OverlayBatch& batch);

private:
    void DrawTree(const Transform& node, OverlayBatch& batch);
    std::vector<Canvas*> canvases;
    std::vector<Button*> pressedButtons;
    std::vector<Button*> scratch;
};

} // namespace engine
