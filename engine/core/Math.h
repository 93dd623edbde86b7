#pragma once
// The engine's math vocabulary: GLM types under the names the game uses, and the handful of
// helpers the game's components lean on. World space is right-handed, Y up; an object's forward is
// its +Z, up its +Y, right its +X.
//
//   engine::Quaternion q = engine::Quat::Euler(0, 90, 0);     // degrees, applied Z, then X, then Y
//   int n = engine::Mathf::RoundToInt(2.5f);                  // 2: halves go to the even neighbour
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Vector3Int = glm::ivec3;
using Vector4Int = glm::ivec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;
/// r, g, b, a.
using Color = glm::vec4;

/// A half-line from `origin` along the unit vector `direction`.
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// An axis-aligned box by centre and half extents.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    /// Grows the box to hold `point`.
    void Encapsulate(Vector3 point) { *this = FromMinMax(glm::min(min(), point), glm::max(max(), point)); }
    bool Contains(Vector3 point) const {
        return glm::all(glm::greaterThanEqual(point, min())) && glm::all(glm::lessThanEqual(point, max()));
    }
    /// The point of the box nearest to `point` (the point itself when inside).
    Vector3 ClosestPoint(Vector3 point) const { return glm::clamp(point, min(), max()); }
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Infinity = INFINITY;

/// Nearest integer; exact halves go to the even neighbour (2.5 → 2, 3.5 → 4).
inline int RoundToInt(float value) {
    return static_cast<int>(std::nearbyint(value));
}
/// Largest integer not above `value`.
inline int FloorToInt(float value) {
    return static_cast<int>(std::floor(value));
}
inline int CeilToInt(float value) {
    return static_cast<int>(std::ceil(value));
}
inline float Clamp(float value, float lo, float hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}
inline int Clamp(int value, int lo, int hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}
inline float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Moves `current` towards `target` by at most `maxDelta`, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
/// Critically damped approach of `target`; `velocity` carries over between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
/// log10-based conversion used for mixer levels: 20·log10(linear).
inline float LinearToDecibels(float linear) {
    return 20.0f * std::log10(linear);
}
} // namespace Mathf

namespace Vec3 {
inline constexpr Vector3 zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 back{0.0f, 0.0f, -1.0f};
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime);
/// `vector` with length at most `maxLength`.
Vector3 ClampMagnitude(Vector3 vector, float maxLength);
/// The unit vector along `v`, or zero for a (near) zero vector.
Vector3 Normalized(Vector3 v);
std::string ToString(Vector3 v);
} // namespace Vec3

namespace Quat {
inline const Quaternion identity{1.0f, 0.0f, 0.0f, 0.0f};
/// Rotation by Euler angles in degrees: about Z first, then X, then Y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(Vector3 degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}
/// Euler angles in degrees (each in [0, 360)) that Euler() turns back into `q`.
Vector3 EulerAngles(Quaternion q);
Quaternion AngleAxis(float degrees, Vector3 axis);
/// The shortest rotation taking direction `from` to direction `to`.
Quaternion FromToRotation(Vector3 from, Vector3 to);
/// The rotation whose forward (+Z) is `forward` and whose up is as close to `up` as it can be.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vec3::up);
/// Angle in degrees between two rotations.
float Angle(Quaternion a, Quaternion b);
Quaternion Slerp(Quaternion a, Quaternion b, float t);
} // namespace Quat

} // namespace engine
