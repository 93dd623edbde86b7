#pragma once
// A rectangle by corner and size. Screen-space UI uses it with the origin at the bottom left; the
// immediate-mode GUI with the origin at the top left (y grows downwards there).
//
//   engine::Rect r{111, 55, 100, 25};
//   bool inside = r.Contains({150, 60});
#include "engine/core/Math.h"

namespace engine {

struct Rect {
    float x = 0.0f;      ///< left edge
    float y = 0.0f;      ///< bottom edge (screen space) or top edge (GUI space)
    float width = 0.0f;  ///< size along x
    float height = 0.0f; ///< size along y

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// True when `p` lies inside or on the edge.
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

} // namespace engine
