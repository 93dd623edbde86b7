#include "engine/ui/Text.h"

#include "engine/ui/Canvas.h"

#include <cmath>

namespace engine {

void Text::Draw(OverlayBatch& batch, const Rect& r) {
    if (text.empty()) return;
    Font* font = Font::Get(bold);
    if (!font) return;
    const Canvas* canvas = ParentCanvas();
    const float size = static_cast<float>(fontSize) * ScaleOf(canvas);
    // On a world-space canvas the size follows the camera's distance: the font's fixed ladder of
    // sizes keeps that from making an atlas for every size on the way.
    if (canvas && canvas->renderMode == CanvasRenderMode::WorldSpace)
        font->DrawScaled(batch, text, r, size, color, alignment);
    else
        font->Draw(batch, text, r, static_cast<int>(std::lround(size)), color, alignment);
}

} // namespace engine
