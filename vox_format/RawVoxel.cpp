/*
 * Prints a raw voxel on one line, its position before its index.
 */
#include "vox_format/RawVoxel.h"

#include "vox_format/detail/Text.h"

namespace Pelmaro {

std::string RawVoxel::ToString() const {
    return "Position: [" + detail::Text(Position) + "], Color Index: [" + std::to_string(ColorIndex) + "]";
}

} // namespace Pelmaro
