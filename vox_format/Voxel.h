#pragma once
// One voxel of a read model: its cell in the model, its place in the file's scene, and its palette
// colour (components 0..255, as the palette stores them). Fragment code also makes its own with
// the two-argument form to pass positioned, coloured voxels around.
//
//   Pelmaro::Voxel voxel({1, 2, 3}, {255, 128, 0, 255});   // GlobalPosition stays (0, 0, 0)
//   std::string text = voxel.ToString(); // "Position: [1, 2, 3], Color: [255, 128, 0, 255]"
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace Pelmaro {

struct Voxel {
    Voxel() = default;
    /// A voxel with all three values.
    Voxel(glm::vec3 position, glm::vec3 globalPosition, glm::vec4 color)
        : Position(position), GlobalPosition(globalPosition), Color(color) {}
    /// A voxel with no place in a scene (GlobalPosition zero).
    Voxel(glm::vec3 position, glm::vec4 color) : Position(position), GlobalPosition(0.0f), Color(color) {}

    /// "Position: [x, y, z], Color: [r, g, b, a]".
    std::string ToString() const;

    /// The voxel's cell in its model (whole numbers 0..255, file axes).
    glm::vec3 Position{0.0f};
    /// Model position + Position - 0.5 * model size.
    glm::vec3 GlobalPosition{0.0f};
    /// The palette colour, components 0..255.
    glm::vec4 Color{0.0f};
};

} // namespace Pelmaro
