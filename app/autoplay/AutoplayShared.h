#pragma once
// What the machine player's files share: how long a level may take to come up, and how a point is
// written in its log lines.
#include "engine/core/Math.h"

#include <cstdio>
#include <string>

namespace autoplay::detail {

inline constexpr double EnterTimeout = 20.0;

inline std::string Format(engine::Vector3 v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
    return buffer;
}

} // namespace autoplay::detail
