/*
 * Supplies smoothing, vector and rotation helpers on top of glm, with angles in degrees at the
 * interface and radians inside. Degenerate input gets a defined result: Normalized turns near-zero
 * vectors into exact zero, and the rotation builders test for that and return identity. The
 * smoothing functions keep their state in the caller's velocity, which must be passed back
 * unchanged on the next step.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // Critically damped spring, approximated by the usual rational form of exp(-x).
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // With smoothTime 0.5 and deltaTime 0.1, omega is 4 and x is 0.4, giving about 0.670, close to
    // exp(-0.4).
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by shortening the gap: with maxSpeed 10 and smoothTime 0.5, a target 20 away is
    // treated as 5 away for this step.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Both sides agree when the output has passed the real target, from either direction, or when
    // there was no distance to cover. The value then lands on the target with zero velocity
    // instead of swinging back.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
    }
    return output;
}

Vector3 Vec3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 delta = target - current;
    float distance = glm::length(delta);
    // The zero test prevents a division by zero when the points coincide and the step is negative.
    if (distance <= maxDistanceDelta || distance == 0.0f) return target;
    return current + delta / distance * maxDistanceDelta;
}

Vector3 Vec3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                         float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    Vector3 output = target + (change + temp) * exp;
    // The three-dimensional overshoot test: a positive dot product means the output lies beyond
    // the target in the direction of travel.
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : Vector3(0.0f);
    }
    return output;
}

Vector3 Vec3::ClampMagnitude(Vector3 vector, float maxLength) {
    float length = glm::length(vector);
    if (length > maxLength && length > 0.0f) return vector * (maxLength / length);
    return vector;
}

Vector3 Vec3::Normalized(Vector3 v) {
    float length = glm::length(v);
    return length > 1e-5f ? v / length : Vector3(0.0f);
}

std::string Vec3::ToString(Vector3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return text;
}

Quaternion Quat::Euler(float x, float y, float z) {
    Quaternion qx = glm::angleAxis(x * Mathf::Deg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(y * Mathf::Deg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(z * Mathf::Deg2Rad, Vector3(0, 0, 1));
    // Applied right to left: z first, then x, then y. EulerAngles relies on this order.
    return qy * qx * qz;
}

Vector3 Quat::EulerAngles(Quaternion q) {
    // Inverse of q = qy * qx * qz, read off the rotation matrix.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sx = -m[2][1]; // row 1, column 2
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Within about 0.8 degrees of x = ±90, y and z turn about nearly the same axis and cannot be
    // told apart, so z is fixed at 0 and y takes the whole turn.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float radians) {
        float degrees = std::fmod(radians * Mathf::Rad2Deg, 360.0f);
        if (degrees < 0.0f) degrees += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which this brings back to
        // 0; -90 simply becomes 270.
        if (degrees >= 360.0f) degrees -= 360.0f;
        return degrees;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

Quaternion Quat::AngleAxis(float degrees, Vector3 axis) {
    Vector3 unit = Vec3::Normalized(axis);
    if (unit == Vector3(0.0f)) return identity;
    return glm::angleAxis(degrees * Mathf::Deg2Rad, unit);
}

Quaternion Quat::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = Vec3::Normalized(from), b = Vec3::Normalized(to);
    if (a == Vector3(0.0f) || b == Vector3(0.0f)) return identity;
    float d = glm::dot(a, b);
    if (d > 0.999999f) return identity;
    if (d < -0.999999f) {
        // Opposite directions: any axis at right angles will do.
        Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
        // The first cross product vanishes when `a` lies along the x axis, so the y axis is used
        // instead.
        if (glm::length(axis) < 1e-4f) axis = glm::cross(Vector3(0, 1, 0), a);
        return glm::angleAxis(Mathf::PI, glm::normalize(axis));
    }
    Vector3 axis = glm::cross(a, b);
    // Normalizing (1 + cos, cross) gives the half-angle rotation without trigonometry: at 90
    // degrees, w is 1 and the axis length 1, so w becomes 0.707, the cosine of 45.
    return glm::normalize(Quaternion(1.0f + d, axis.x, axis.y, axis.z));
}

Quaternion Quat::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 z = Vec3::Normalized(forward);
    if (z == Vector3(0.0f)) return identity;
    Vector3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) return FromToRotation(Vec3::forward, z); // up parallel to forward
    x = glm::normalize(x);
    // Recomputing y makes the axes perpendicular, so `up` need only be roughly upright.
    Vector3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Quat::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value; the cap keeps rounding from
    // pushing acos out of its domain. A dot of 0.7071 gives 90 degrees.
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quat::Slerp(Quaternion a, Quaternion b, float t) {
    return glm::slerp(a, b, Mathf::Clamp01(t));
}

} // namespace engine
