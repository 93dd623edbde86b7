#include "engine/input/InputScript.h"
#include "engine/core/Compat.h"

#include "engine/input/Input.h"

#include <charconv>

namespace engine {

InputScript::InputScript(std::vector<Hold> h) : holds(std::move(h)) {}

// `hold` is written only after every check has passed, so a failed parse leaves it as it was.
bool InputScript::ParseHold(std::string_view text, Hold& hold, std::string& error) {
    double values[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const auto comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), values[i]);
        // The number must fill its whole part: "30px" and " 30" both fail, as from_chars skips no
        // leading space. A comma is required after the first three values and refused after the
        // fourth.
        if (ec != std::errc() || end != part.data() + part.size() || part.empty() ||
            (i < 3 && comma == std::string_view::npos) || (i == 3 && comma != std::string_view::npos)) {
            error = "expected X,Y,FIRST,LAST (pixels from the bottom left, frames), got \"" + std::string(text) + "\"";
            return false;
        }
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    if (values[2] < 0 || values[3] < values[2] || values[2] != static_cast<long>(values[2]) ||
        values[3] != static_cast<long>(values[3])) {
        error = "the frames must be whole numbers with 0 <= FIRST <= LAST, got \"" + std::string(text) + "\"";
        return false;
    }
    hold.position = {static_cast<float>(values[0]), static_cast<float>(values[1])};
    hold.first = static_cast<long>(values[2]);
    hold.last = static_cast<long>(values[3]);
    return true;
}

void InputScript::BeginFrame(World&) {
    for (const Hold& hold : holds) {
        if (frame == hold.first) Input::InjectPointerDown(hold.position);
        // The lift comes one frame after `last` to keep that frame held: 30 to 400 presses at
        // frame 30 and releases at 401.
        if (frame == hold.last + 1) Input::InjectPointerUp(hold.position);
    }
    ++frame;
}

} // namespace engine
