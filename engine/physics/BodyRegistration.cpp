/*
 * Keeps a slot-indexed record for each registered Rigidbody and creates its Bullet body lazily.
 * Registration fills a slot and hands over the colliders, and structural changes only mark the
 * record dirty. The next call that goes through Built then settles the colliders and rebuilds the
 * body in place, with its velocities carried over. Bullet places a body by its centre of mass, so
 * each record's comOffset links that frame to the object's transform. The world and the bodies
 * hold raw pointers to bodies and shapes, which is why removal and retirement come before anything
 * is freed.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Body records: registering and removing rigid bodies, building the Bullet body from a body's
// colliders (centre of mass, compound, mass and inertia), its settings, and the velocity, force and
// sleep calls Rigidbody makes.

namespace engine {

using namespace detail;

namespace {

// Speeds under which a body counts as resting, and how long it must rest before it sleeps.
constexpr float kSleepLinear = 0.4f;
constexpr float kSleepAngular = 0.5f;

} // namespace

// ---- bodies -------------------------------------------------------------------------------------

void PhysicsWorld::Impl::ApplySettings(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // The floor keeps the division by dt below finite when the fixed step is zero.
    float dt = std::max(Time::fixedDeltaTime, 1e-4f);
    // Bullet scales velocity by (1 - damping)^dt each step, so this solves for the damping that
    // gives a factor of 1 / (1 + drag * dt). With drag 1 and dt 0.02 the result is about 0.63, and
    // one step leaves 1 / 1.02, or 98%, of the speed.
    auto damping = [dt](float drag) {
        return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
    };
    body.setDamping(damping(rb.drag()), damping(rb.angularDrag()));
    RigidbodyConstraints f = rb.constraints();
    body.setLinearFactor(
        btVector3(HasConstraint(f, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                  HasConstraint(f, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                  HasConstraint(f, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
    body.setAngularFactor(
        btVector3(HasConstraint(f, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                  HasConstraint(f, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                  HasConstraint(f, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f));
    // Adding a body to the world gives it the world's gravity unless this flag is set, so the
    // settings are applied after the add. setGravity also stores a force scaled by the current
    // mass, so the mass must be set before it.
    if (rb.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // Bullet sweeps a body only when it moves further than the threshold in one step, and zero
    // turns the sweep off. If the thinnest side of the bounds is 0.2, smallest is 0.1, the
    // threshold 0.05 and the swept radius 0.08. The 0.01 floor keeps very thin shapes from
    // switching it off.
    if (rb.collisionDetectionMode() != CollisionDetectionMode::Discrete) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 size = hi - lo;
        float smallest = std::max(std::min({size.x(), size.y(), size.z()}) * 0.5f, 0.01f);
        body.setCcdMotionThreshold(smallest * 0.5f);
        body.setCcdSweptSphereRadius(smallest * 0.8f);
    } else {
        body.setCcdMotionThreshold(0.0f);
        body.setCcdSweptSphereRadius(0.0f);
    }
    body.setSleepingThresholds(kSleepLinear, kSleepAngular);
}

// Builds or rebuilds the Bullet body of the record in `slot`. Collider poses come first, as the
// centre of mass, the compound and the inertia all derive from them.
void PhysicsWorld::Impl::BuildBody(BodyRec& b, int slot) {
    Rigidbody& rb = *b.rb;
    // Shapes first: a collider may have changed since it was attached.
    std::vector<int> solid;
    for (int cs : b.colliders) {
        ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
        if (rec.shapeDirty) BuildShape(rec, cs);
        rec.poseInBody = PoseInBody(rec);
        rec.stamp = rec.collider->transform().changeStamp();
        // Triggers stay out of `solid`, so they add neither shape nor weight to the body.
        if (!rec.collider->isTrigger() && rec.shape) solid.push_back(cs);
        if (rec.collider->isTrigger()) RefreshOwnObject(rec, cs);
    }
    // Centre of mass: the volume-weighted centre of the parts' boxes.
    btVector3 com(0, 0, 0);
    btScalar total = 0;
    for (int cs : solid) {
        ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
        btVector3 lo, hi;
        rec.shape->getAabb(rec.poseInBody, lo, hi);
        btVector3 size = hi - lo;
        // The floor lets a flat part still count and keeps the total above zero. Boxes of volume 1
        // at x = 0 and volume 3 at x = 4 give a centre at x = 12 / 4 = 3.
        btScalar volume = std::max<btScalar>(size.x() * size.y() * size.z(), 1e-9f);
        com += (lo + hi) * 0.5f * volume;
        total += volume;
    }
    if (total > 0) com /= total;
    b.comOffset = btTransform(btQuaternion::getIdentity(), com);

    // On a rebuild the existing body still points at the old compound until setCollisionShape
    // below, so it is parked here instead of destroyed.
    if (b.compound) retiredCompounds.push_back(std::move(b.compound));
    btCollisionShape* shape = &emptyShape;
    if (solid.size() == 1) {
        // The common fragment: one convex part. The body is that shape itself, framed on it.
        ColliderRec& rec = *colliders[static_cast<std::size_t>(solid[0])];
        // Replaces the box centre computed above: the part's own origin and rotation become the
        // body's frame.
        b.comOffset = rec.poseInBody;
        shape = rec.shape.get();
    } else if (!solid.empty()) {
        // More than eight parts get Bullet's bounding-volume tree; fewer are tested one by one.
        b.compound = std::make_unique<btCompoundShape>(solid.size() > 8);
        for (int cs : solid) {
            ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
            // Children are placed relative to the centre of mass: with the centre at x = 3, a part
            // at x = 4 sits at x = 1.
            b.compound->addChildShape(b.comOffset.inverse() * rec.poseInBody, rec.shape.get());
        }
        shape = b.compound.get();
    }

    bool kinematic = rb.isKinematic();
    btScalar mass = kinematic ? 0.0f : rb.mass();
    btVector3 inertia(0, 0, 0);
    // Without a solid shape the body takes the inertia of a solid unit cube, mass / 6 per axis.
    // Zero would mean infinite inertia to Bullet, and no torque could turn it.
    if (!kinematic) {
        if (shape != &emptyShape)
            shape->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(mass, mass, mass) / 6.0f;
    }

    // The held velocities serve a first build only; a rebuild reads the live ones before the body
    // leaves the world.
    btVector3 linear = ToBt(rb.heldVelocity), angular = ToBt(rb.heldAngularVelocity);
    if (b.body) {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        NoteWake(*b.body);
        world.removeRigidBody(b.body.get());
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_friction = 0.6f;
        info.m_restitution = 0.0f;
        b.body = std::make_unique<btRigidBody>(info);
    }
    btRigidBody& body = *b.body;
    body.setCollisionShape(shape);
    body.setMassProps(mass, inertia);
    btTransform pose = PoseOf(rb.transform()) * b.comOffset;
    body.setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the gap between these two poses, so they
    // must match or the placement would count as motion.
    body.setInterpolationWorldTransform(pose);
    body.setUserIndex(slot);
    body.setUserIndex3(OwnerBody);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setUserIndex2(RoleKinematic);
        body.forceActivationState(DISABLE_DEACTIVATION);
        linear = angular = btVector3(0, 0, 0);
    } else {
        body.setUserIndex2(RoleDynamic);
        // Forced, because plain setActivationState cannot leave DISABLE_DEACTIVATION, the state a
        // formerly kinematic body is in.
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    // Must follow setMassProps, which adds the static flag for zero mass; overwriting all flags
    // leaves a kinematic body kinematic only.
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    ApplySettings(b);
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    b.kinematicBuilt = kinematic;
    b.dirty = false;
    b.stamp = rb.transform().changeStamp();
    // These hold the object's pose, without comOffset, and start equal so no movement lies between
    // them.
    b.previous = b.latest = PoseOf(rb.transform());
    for (int cs : b.colliders) {
        ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
        if (rec.object) rec.object->setUserIndex2(kinematic ? RoleKinematic : RoleDynamic);
    }
}

// Returns null for an unregistered body, otherwise a record whose `body` exists and is up to date.
// The second check avoids building twice if settling the colliders has already done it.
PhysicsWorld::Impl::BodyRec* PhysicsWorld::Impl::Built(const Rigidbody& rb) {
    BodyRec* b = RecOf(rb);
    if (b && (b->dirty || !b->body)) {
        SettleColliders();
        if (b->dirty || !b->body) BuildBody(*b, rb.physicsSlot);
    }
    return b;
}

// ---- registration -------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& body) {
    // A registered body keeps its slot. Freed slots are reused last in, first out, before the
    // table grows.
    if (body.physicsSlot >= 0) return;
    int slot;
    if (!impl->freeBodies.empty()) {
        slot = impl->freeBodies.back();
        impl->freeBodies.pop_back();
    } else {
        slot = static_cast<int>(impl->bodies.size());
        impl->bodies.emplace_back();
    }
    auto rec = std::make_unique<Impl::BodyRec>();
    rec->rb = &body;
    impl->bodies[static_cast<std::size_t>(slot)] = std::move(rec);
    body.physicsSlot = slot;
    // Colliders below this body now belong to it (up to a nearer body).
    for (Collider* c : body.gameObject().GetComponentsInChildren<Collider>())
        if (c->physicsSlot >= 0) impl->Attach(c->physicsSlot, impl->ResolveBody(*c));
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    auto* rec = impl->RecOf(body);
    if (!rec) return;
    if (rec->body) {
        // Saved so that a body registered again starts with the speed it had.
        body.heldVelocity = FromBt(rec->body->getLinearVelocity());
        body.heldAngularVelocity = FromBt(rec->body->getAngularVelocity());
    }
    int slot = body.physicsSlot;
    body.physicsSlot = -1;
    // A copy, so the loops below hold however Attach changes the record's list. The slot is
    // already cleared, so the body counts as unregistered while its colliders look for a new
    // owner.
    std::vector<int> members = rec->colliders;
    for (int cs : members)
        impl->Attach(cs, impl->ResolveBody(*impl->colliders[static_cast<std::size_t>(cs)]->collider));
    for (int cs : members) {
        auto& c = *impl->colliders[static_cast<std::size_t>(cs)];
        if (c.object && c.body < 0) impl->RefreshOwnObject(c, cs);
    }
    // The world keeps a raw pointer, so the body must leave it before the record is reset and the
    // slot offered for reuse.
    if (rec->body && rec->body->isInWorld()) {
        impl->NoteWake(*rec->body);
        impl->world.removeRigidBody(rec->body.get());
    }
    if (rec->compound) impl->retiredCompounds.push_back(std::move(rec->compound));
    impl->bodies[static_cast<std::size_t>(slot)].reset();
    impl->freeBodies.push_back(slot);
}

// Only marks the record, so several changes in a row cost one rebuild.
void PhysicsWorld::BodyChanged(Rigidbody& body) {
    if (auto* rec = impl->RecOf(body)) {
        rec->dirty = true;
        // A body turning kinematic or dynamic changes how its non-convex meshes are built.
        for (int cs : rec->colliders)
            if (impl->colliders[static_cast<std::size_t>(cs)]->meshCollider)
                impl->colliders[static_cast<std::size_t>(cs)]->shapeDirty = true;
    }
}

void PhysicsWorld::BodySettingsChanged(Rigidbody& body) {
    auto* rec = impl->RecOf(body);
    // A dirty or unbuilt body is skipped, since BuildBody applies the settings itself.
    if (rec && rec->body && !rec->dirty) impl->ApplySettings(*rec);
}

Vector3 PhysicsWorld::BodyVelocity(const Rigidbody& body, bool angular) const {
    // A read builds nothing: building a body re-adds it to the world, whose order the solver
    // follows, so a run that only looks (a bot, a state hash) must step as one that does not. A
    // body still to be built starts with the held velocities, and a rebuild keeps the old ones.
    auto* rec = impl->RecOf(body);
    if (!rec) return Vector3{0.0f};
    if (!rec->body) return angular ? body.heldAngularVelocity : body.heldVelocity;
    return FromBt(angular ? rec->body->getAngularVelocity() : rec->body->getLinearVelocity());
}

// Ignored for kinematic bodies. The factor drops frozen axes: with Y frozen, (3, 5, 0) becomes (3,
// 0, 0). A zero value does not wake a sleeping body.
void PhysicsWorld::SetBodyVelocity(Rigidbody& body, Vector3 value, bool angular) {
    auto* rec = impl->Built(body);
    if (!rec || rec->kinematicBuilt) return;
    if (angular)
        rec->body->setAngularVelocity(ToBt(value) * rec->body->getAngularFactor());
    else
        rec->body->setLinearVelocity(ToBt(value) * rec->body->getLinearFactor());
    if (glm::length(value) > 0.0f) rec->body->activate(true);
}

// Unlike BodyVelocity, this may build the body, as the centre is known only from its shapes. An
// unregistered body answers with its transform's position.
Vector3 PhysicsWorld::BodyCenterOfMass(const Rigidbody& body) const {
    auto* rec = impl->Built(body);
    return rec ? FromBt(rec->body->getCenterOfMassPosition()) : body.transform().position();
}

void PhysicsWorld::ApplyForce(Rigidbody& body, Vector3 value, ForceMode mode, bool torque) {
    auto* rec = impl->Built(body);
    if (!rec || rec->kinematicBuilt) return;
    btRigidBody& b = *rec->body;
    btVector3 v = ToBt(value);
    if (v.isZero()) return;
    b.activate(true);
    float dt = Time::fixedDeltaTime;
    if (!torque) {
        switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(v);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by the mass again: acceleration 3 on mass 2 becomes force 6 and ends
            // as 3.
            b.applyCentralForce(v * body.mass());
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(v);
            break;
        case ForceMode::VelocityChange:
            // Setting a velocity bypasses the axis factors that Bullet applies to forces and
            // impulses, so they are multiplied in here.
            b.setLinearVelocity(b.getLinearVelocity() + v * b.getLinearFactor());
            break;
        }
        return;
    }
    switch (mode) {
    case ForceMode::Force:
        b.applyTorque(v);
        break;
    case ForceMode::Acceleration:
        // Added straight to the velocity, which needs no inertia tensor: 10 rad/s² over a 0.02
        // step adds 0.2 rad/s.
        b.setAngularVelocity(b.getAngularVelocity() + v * dt * b.getAngularFactor());
        break;
    case ForceMode::Impulse:
        b.applyTorqueImpulse(v);
        break;
    case ForceMode::VelocityChange:
        b.setAngularVelocity(b.getAngularVelocity() + v * b.getAngularFactor());
        break;
    }
}

void PhysicsWorld::SetBodySleeping(Rigidbody& body, bool sleep) {
    auto* rec = impl->Built(body);
    if (!rec || rec->kinematicBuilt) return;
    if (sleep) {
        // Cleared so that the body does not resume its old motion when it wakes.
        rec->body->setLinearVelocity(btVector3(0, 0, 0));
        rec->body->setAngularVelocity(btVector3(0, 0, 0));
        rec->body->setActivationState(ISLAND_SLEEPING);
    } else {
        rec->body->activate(true);
    }
}

bool PhysicsWorld::BodySleeping(const Rigidbody& body) const {
    auto* rec = impl->Built(body);
    // Unregistered and kinematic bodies report as awake.
    return rec && !rec->kinematicBuilt && !rec->body->isActive();
}

} // namespace engine
