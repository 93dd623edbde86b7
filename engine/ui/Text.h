#pragma once
// A text label in a UI rectangle.
//
//   auto& label = object.AddComponent<engine::Text>();
//   label.text = "3";
//   label.fontSize = 40;
//   label.bold = true;
//   label.alignment = engine::TextAnchor::MiddleCenter;
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

class Text : public Graphic {
public:
    std::string text;                             ///< UTF-8; '\n' starts a new line
    int fontSize = 24;                            ///< canvas units (scaled with the canvas)
    bool bold = false;                            ///< the bold face
    TextAnchor alignment = TextAnchor::UpperLeft; ///< placement in the rectangle

    /// Sets `text` (the same as assigning it).
    void SetText(std::string value) { text = std::move(value); }

    void Draw(OverlayBatch& batch, const Rect& screenRect) override;
};

} // namespace engine
