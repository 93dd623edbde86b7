#pragma once
// One animation frame of a transform node: the packed rotation byte (kept as stored, never
// decoded) and the translation.
//
//   glm::vec3 offset = transform->Frames()[0].Translation;
#include <glm/vec3.hpp>

#include <cstdint>

namespace Pelmaro {

struct Frame {
    /// The bit-packed rotation of the frame, as stored ("_r"); 0 when absent.
    std::uint8_t Rotation = 0;
    /// The frame's translation ("_t"); zero when absent.
    glm::vec3 Translation{0.0f};
};

} // namespace Pelmaro
