#pragma once
// One merged face from the mesher: four corners in grid units and the mask entry it was started from
// (its colour and facing). The mesh builders turn each into four vertices and two triangles.
//
//   Trelvik::MeshQuad quad(bl, tl, tr, br, Trelvik::TempBlock{colour, 0, -1});
//   int facing = quad.mask.normal;   // -1: looks toward +d, +1: toward -d
#include "voxel/grid/TempBlock.h"

#include <glm/vec3.hpp>

namespace Trelvik {

struct MeshQuad {
    glm::vec3 bottomLeft{0.0f};  ///< the lowest corner P
    glm::vec3 topLeft{0.0f};     ///< P plus the width along u
    glm::vec3 topRight{0.0f};    ///< P plus the width along u and the height along v
    glm::vec3 bottomRight{0.0f}; ///< P plus the height along v
    TempBlock mask;              ///< colour and normal of the face

    MeshQuad() = default;
    /// Stores the corners and the mask in that order.
    MeshQuad(const glm::vec3& bl, const glm::vec3& tl, const glm::vec3& tr, const glm::vec3& br,
             const TempBlock& tb)
        : bottomLeft(bl), topLeft(tl), topRight(tr), bottomRight(br), mask(tb) {}
};

} // namespace Trelvik
