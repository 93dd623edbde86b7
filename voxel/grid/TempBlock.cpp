/*
 * Renders a cell or face as one line of readable text.
 */
#include "voxel/grid/TempBlock.h"

#include <cstdio>

namespace Trelvik {

std::string TempBlock::ToString() const {
    char colour[128];
    // Output beyond 127 characters, possible with huge components, is cut off.
    std::snprintf(colour, sizeof colour, "RGBA(%.3f, %.3f, %.3f, %.3f)", color.r, color.g, color.b, color.a);
    return "Color: " + std::string(colour) + ", Active: " + std::to_string(active) +
           ", Normal: " + std::to_string(normal);
}

} // namespace Trelvik
