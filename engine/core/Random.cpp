/*
 * Draws all its numbers from one generator, clock-seeded on first use; after InitState, results
 * repeat only if the calls come in the same order.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <random>

namespace engine {

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return generator;
}

/// Uniform in [0, 1], both ends included: 24 random bits over 2^24.
float Unit() {
    // The divisor is 2^24 - 1, the largest shifted value, so the top draw gives exactly 1.
    return static_cast<float>(Generator()() >> 8) / 16777215.0f;
}
} // namespace

void Random::InitState(std::uint32_t seed) {
    Generator().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the -1: Range(0, 6) draws 0 to 5.
    std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(Generator()));
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Unit();
}

float Random::value() {
    return Unit();
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        // Redrawing points in the cube's corners keeps the density even.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float length = glm::length(p);
        // Tiny vectors are redrawn, which rules out dividing by zero.
        if (length > 1e-3f) return p / length;
    }
}

} // namespace engine
