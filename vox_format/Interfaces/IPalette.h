#pragma once
// The palette of a file: entry i serves colour index i + 1.
//
//   glm::vec4 color = palette.Colors()[colorIndex - 1];
#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace Pelmaro::Interfaces {

class IPalette {
public:
    virtual ~IPalette() = default;
    /// 256 entries, components 0..255.
    virtual const std::vector<glm::vec4>& Colors() const = 0;
    /// One "i: [r, g, b, a]" line per entry.
    virtual std::string ToString() const = 0;
};

} // namespace Pelmaro::Interfaces
