#pragma once
// What a pointer callback (OnPointerDown / OnPointerDrag / OnPointerUp) is told about the pointer.
//
//   void OnPointerDrag(const engine::PointerEventData& e) override {
//       offset += e.delta;                   // pixels moved since the last frame
//   }
#include "engine/core/Math.h"

namespace engine {

struct PointerEventData {
    Vector2 position{0.0f};           ///< pointer position in screen pixels, origin bottom left
    Vector2 delta{0.0f};              ///< movement since the previous frame, pixels
    Vector2 pressPosition{0.0f};      ///< where the pointer went down
    Vector3 pressWorldPosition{0.0f}; ///< the point on the collider hit at the down
    int button = 0;                   ///< 0 primary (mouse button 0 or first touch), 1 secondary
};

} // namespace engine
