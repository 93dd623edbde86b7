/*
 * Draws text labels on the render overlay, first reporting each to one optional shared observer.
 */
#include "engine/ui/GUI.h"

#include "engine/render/RenderService.h"

#include <utility>

namespace engine {

namespace {
GUI::LabelObserver& Observer() {
    static GUI::LabelObserver observer;
    return observer;
}
} // namespace

// The swap leaves the previous observer in the parameter, so callers can restore it later; an
// empty one stops reporting.
GUI::LabelObserver GUI::ObserveLabels(LabelObserver observer) {
    std::swap(observer, Observer());
    return observer;
}

void GUI::Label(const Rect& position, std::string_view text, const GUIStyle& style) {
    // Comes before the early returns, so labels are reported even without a renderer, GPU or font.
    if (Observer()) Observer()(position, text, style);
    RenderService* render = RenderService::Current();
    if (!render || !render->HasGpu() || text.empty()) return;
    bool bold = style.fontStyle == FontStyle::Bold || style.fontStyle == FontStyle::BoldAndItalic;
    Font* font = Font::Get(bold);
    if (!font) return;
    // Flip from the GUI's top-left origin to the screen's bottom-left one.
    Rect screen{position.x, static_cast<float>(render->height()) - position.y - position.height,
                position.width, position.height};
    // On a 600-pixel-high screen, y 10 and height 30 put the bottom edge at 560.
    font->Draw(render->Overlay(), text, screen, style.fontSize, style.normal.textColor, style.alignment);
}

void GUI::Label(const Rect& position, std::string_view text) {
    GUIStyle style;
    style.normal.textColor = {1, 1, 1, 1};
    Label(position, text, style);
}

} // namespace engine
