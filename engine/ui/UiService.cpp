/*
 * Collects buttons and canvases afresh from the world's enabled components whenever they are
 * needed. For clicks, LateFrame keeps the buttons under the pointer at the press and compares them
 * with those under it at the release. For drawing, BeginGui passes the renderer's overlay to
 * DrawCanvases, which sorts the outermost canvases and walks each one's hierarchy with DrawTree.
 */
#include "engine/ui/UiService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/RenderService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

namespace {
Rect ButtonRect(const Button& b) {
    if (auto* rt = b.GetComponent<RectTransform>()) return rt->ScreenRect();
    return ScreenPixelRect();
}
} // namespace

void UiService::LateFrame(World& world) {
    bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
    if (!down && !up) return;
    Vector2 p(Input::mousePosition());
    scratch.clear();
    for (Component* c : world.EnabledComponents())
        if (c && c->isActiveAndEnabled())
            if (auto* b = dynamic_cast<Button*>(c); b && b->interactable &&
                                                    b->gameObject().GetComponentInParent<Canvas>() &&
                                                    ButtonRect(*b).Contains(p))
                scratch.push_back(b);
    // Recorded before the release is handled, so a press and release within one frame still click.
    // A press over no button leaves the list empty, and the next release then clicks nothing.
    if (down) pressedButtons = scratch;
    if (up) {
        // A click is a press and a release on the same button. Buttons may be destroyed by a click: check
        // each against the live list before calling it.
        std::vector<Button*> clicked;
        for (Button* b : scratch)
            if (std::find(pressedButtons.begin(), pressedButtons.end(), b) != pressedButtons.end())
                clicked.push_back(b);
        // Emptied before any handler runs, so no pointer outlives the release in this list.
        pressedButtons.clear();
        for (Button* b : clicked) {
            // Fetched again for each button because the previous click may have changed it. The
            // search compares addresses only and never dereferences a pointer that may be
            // dangling.
            const auto& all = world.AllComponents();
            if (std::find(all.begin(), all.end(), b) != all.end()) b->Click();
        }
    }
}

void UiService::DrawTree(const Transform& node, OverlayBatch& batch) {
    const GameObject& go = node.gameObject();
    // Returning here skips the whole subtree, not just this object.
    if (!go.activeInHierarchy()) return;
    for (const auto& c : go.Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) g->Draw(batch, g->ScreenRect());
    for (const Transform* child : node.Children()) DrawTree(*child, batch);
}

void UiService::DrawCanvases(World& world, OverlayBatch& batch) {
    canvases.clear();
    for (Component* c : world.EnabledComponents())
        if (c && c->isActiveAndEnabled())
            if (auto* canvas = dynamic_cast<Canvas*>(c)) {
                // A canvas under another canvas is drawn as part of it.
                const Transform* parent = canvas->transform().parent();
                // The search starts at the parent so that a canvas does not find itself.
                if (!parent || !parent->gameObject().GetComponentInParent<Canvas>())
                    canvases.push_back(canvas);
            }
    // Stable, so canvases with equal sortingOrder keep the order in which the world lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* canvas : canvases) DrawTree(canvas->transform(), batch);
}

void UiService::BeginGui(World& world) {
    RenderService* render = world.GetService<RenderService>();
    if (!render || !render->HasGpu()) return;
    DrawCanvases(world, render->Overlay());
}

} // namespace engine
