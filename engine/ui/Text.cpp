#include "engine/ui/Text.h"

#include <cmath>

namespace engine {

void Text::Draw(OverlayBatch& batch, const Rect& r) {
    if (text.empty()) return;
    if (Font* font = Font::Get(bold))
        font->Draw(batch, text, r,
                   static_cast<int>(std::lround(static_cast<float>(fontSize) * CanvasScale())), color,
                   alignment);
}

} // namespace engine
