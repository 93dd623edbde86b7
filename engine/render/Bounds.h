#pragma once
// Meshes use the engine's one box type, engine::Bounds (centre and half extents), from the core math
// header; this header keeps render code's include of it short.
//
//   engine::Bounds box = engine::Bounds::FromMinMax({0, 0, 0}, {2, 4, 6});   // center (1, 2, 3)
#include "engine/core/Math.h"
