#pragma once
// The mesher's working cell. In a grid it is a solid (active 1) or empty (active 0) cell with its colour;
// in a face mask it is a face (normal -1 or +1 along the sweep axis) with the colour of its solid cell.
// Two faces merge when they are Equal: same normal and colours equal within a small tolerance.
//
//   Trelvik::TempBlock a{glm::vec4(1, 0, 0, 255), 0, -1};
//   Trelvik::TempBlock b{glm::vec4(1.000001f, 0, 0, 255), 1, -1};
//   bool merges = a.Equals(b);   // true: active is not compared, the colours are within tolerance
#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

namespace Trelvik {

struct TempBlock {
    glm::vec4 color{0.0f};   ///< colour of the cell or face
    std::int32_t active = 0; ///< 1 for a solid cell, 0 otherwise
    std::int32_t normal = 0; ///< in a face mask: -1 or +1 for the face direction, 0 for no face

    /// Colour closeness used for merging: the squared component differences, added r, g, b, a in
    /// single precision, stay below 9.9999994e-11. A NaN component is never close to anything.
    static bool ColorsClose(const glm::vec4& a, const glm::vec4& b) {
        float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
        float sum = dr * dr;
        sum += dg * dg;
        sum += db * db;
        sum += da * da;
        return sum < 9.9999994e-11f;
    }
    /// Same normal and close colours; `active` is not compared.
    bool Equals(const TempBlock& other) const {
        return normal == other.normal && ColorsClose(color, other.color);
    }
    bool operator==(const TempBlock& other) const { return Equals(other); }
    /// "Color: RGBA(r, g, b, a), Active: n, Normal: n".
    std::string ToString() const;
};

} // namespace Trelvik
