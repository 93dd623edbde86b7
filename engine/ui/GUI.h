#pragma once
// The immediate-mode GUI for OnGUI: calls draw at once, over the scene and the canvas UI, in
// screen pixels with the origin at the top left.
//
//   void OnGUI() override {
//       engine::GUIStyle style;
//       style.fontStyle = engine::FontStyle::Bold;
//       style.normal.textColor = {1, 1, 1, 1};
//       style.fontSize = 55;
//       engine::GUI::Label({111, 55, 100, 25}, "60.00FPS", style);
//   }
#include "engine/core/Math.h"
#include "engine/ui/Font.h"
#include "engine/ui/Rect.h"

#include <functional>
#include <string_view>

namespace engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

/// Colours of a style in one state.
struct GUIStyleState {
    Color textColor{0.0f, 0.0f, 0.0f, 1.0f}; ///< colour of the text
};

/// How GUI calls draw their text.
struct GUIStyle {
    int fontSize = 13;                            ///< pixels
    FontStyle fontStyle = FontStyle::Normal;      ///< bold faces use the bold font
    GUIStyleState normal;                         ///< text colour
    TextAnchor alignment = TextAnchor::UpperLeft; ///< placement in the rectangle
};

class GUI {
public:
    /// Draws `text` in `position` (pixels, origin top left) with `style`.
    static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
    /// Draws `text` in white at 13 pixels.
    static void Label(const Rect& position, std::string_view text);

    /// Sees every label call as it was asked for, GPU or not (tests of OnGUI code).
    using LabelObserver = std::function<void(const Rect& position, std::string_view text, const GUIStyle& style)>;
    /// Installs `observer` (an empty one removes it); returns the one it replaces.
    static LabelObserver ObserveLabels(LabelObserver observer);
};

} // namespace engine
