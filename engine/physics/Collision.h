#pragma once
// What OnCollisionEnter receives: the other party of a contact that has just begun, seen from the
// component's own side.
//
//   void OnCollisionEnter(const engine::Collision& collision) override {
//       if (collision.relativeVelocity.length() > 2.0f) PlayThud();
//       engine::Vector3 where = collision.GetContact(0).point;
//   }
#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

/// One point where the two colliders touch.
struct ContactPoint {
    Vector3 point{0.0f};  ///< world position of the contact
    Vector3 normal{0.0f}; ///< unit world normal, pointing from the other collider towards this one
    float separation = 0; ///< signed distance between the surfaces (negative when they overlap)
    Collider* thisCollider = nullptr;  ///< this side's collider
    Collider* otherCollider = nullptr; ///< the other side's collider
};

class Collision {
public:
    /// The other party's collider.
    Collider* collider = nullptr;
    /// The other party's collider object.
    GameObject* gameObject = nullptr;
    /// The other party's rigid body, or null when it has none (a static collider).
    Rigidbody* rigidbody = nullptr;
    /// Velocity of this party relative to the other at the contact, taken just before the step that
    /// brought them together (its length is the impact speed).
    Vector3 relativeVelocity{0.0f};
    /// At least one point of the contact.
    std::vector<ContactPoint> contacts;

    /// Number of contact points.
    int contactCount() const { return static_cast<int>(contacts.size()); }
    /// The contact point at `index` (0 .. contactCount() - 1).
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

} // namespace engine
