/*
 * Prints the colours one per line, numbered from 0, with no newline after the last.
 */
#include "vox_format/Palette.h"

#include "vox_format/detail/Text.h"

namespace Pelmaro {

std::string Palette::ToString() const {
    std::string text;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (i > 0) text += '\n';
        text += std::to_string(i) + ": [" + detail::Text(colors[i]) + "]";
    }
    return text;
}

} // namespace Pelmaro
