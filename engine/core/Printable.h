#pragma once
// Text taken from a file, made safe to show: control characters escaped so that a hostile file
// cannot move the cursor or clear the terminal it is reported on. Printable() quotes a piece of
// file content inside a message (chunk ids, keys, names, pieces of an entry) and cuts it short;
// PrintableLine() cleans a whole message where it reaches a terminal or a log (the game log, the
// tools' reports), for messages whose wording quotes file content as it stands.
//
//   throw Error("unknown entry " + engine::Printable(piece));   // "\x1b[2J" shows as "?[2J"
//   std::cerr << engine::PrintableLine(error.Message()) << '\n';
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

namespace detail {

inline bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

} // namespace detail

/// `text` in double quotes, with \n, \r and \t written as escapes, every other control character
/// (below 0x20, and 0x7f) as '?', and anything past `shown` bytes replaced by "...".
inline std::string Printable(std::string_view text, std::size_t shown = 40) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        char c = text[i];
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (detail::IsControl(c))
            out += "?";
        else
            out += c;
    }
    if (text.size() > shown) out += "...";
    return out + "\"";
}

/// `message` whole, with every control character but the line break and the tab written as '?'.
inline std::string PrintableLine(std::string_view message) {
    std::string out(message);
    for (char& c : out)
        if (detail::IsControl(c) && c != '\n' && c != '\t') c = '?';
    return out;
}

} // namespace engine
