#pragma once
// The shared main-thread random generator. Seeded from the clock at start-up, or by `--seed N` for
// repeatable runs. Not for worker threads.
//
//   int i = engine::Random::Range(0, 6);          // 0..5: the maximum is excluded for integers
//   float f = engine::Random::Range(-1.0f, 1.0f); // both ends can come out for floats
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive] (the order of the two ends does not matter).
    static float Range(float minInclusive, float maxInclusive);
    /// A float in [0, 1].
    static float value();
    /// A point inside the sphere of radius 1 (uniform in volume).
    static Vector3 insideUnitSphere();
    /// A point on the sphere of radius 1.
    static Vector3 onUnitSphere();
};

} // namespace engine
