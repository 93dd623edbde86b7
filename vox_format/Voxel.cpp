/*
 * Gives a voxel's cell and colour as text; GlobalPosition is left out.
 */
#include "vox_format/Voxel.h"

#include "vox_format/detail/Text.h"

namespace Pelmaro {

std::string Voxel::ToString() const {
    return "Position: [" + detail::Text(Position) + "], Color: [" + detail::Text(Color) + "]";
}

} // namespace Pelmaro
