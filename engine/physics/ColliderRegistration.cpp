/*
 * Keeps one record per registered collider and links it to the body it rides on. Records live in
 * numbered slots, and the number is shared by the collider, its body's list and Bullet's user
 * index, so a record must not move while registered. Registration and changes mostly set dirty
 * flags here; RefreshOwnObject is the step that puts a separate collision object into the world,
 * and it needs a built shape.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <memory>
#include <vector>

// Collider records: registering and removing colliders, the body each one rides on, and the own
// collision object of a static or trigger collider.

namespace engine {

using namespace detail;

// ---- collider placement -------------------------------------------------------------------------

int PhysicsWorld::Impl::ResolveBody(const Collider& c) const {
    // The walk starts at the collider's own object, so the nearest body wins. A Rigidbody without
    // a slot is passed over and the search goes on upwards.
    for (Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->physicsSlot >= 0)
                return rb->physicsSlot;
    return -1;
}

btTransform PhysicsWorld::Impl::ColliderWorldPose(const ColliderRec& rec) const {
    return PoseOf(rec.collider->transform()) * rec.offset;
}

void PhysicsWorld::Impl::RemoveOwnObject(ColliderRec& rec) {
    if (!rec.object) return;
    // The Bullet world holds a plain pointer, so the object has to leave it before being freed. An
    // object without a broadphase handle is not in the world.
    if (rec.object->getBroadphaseHandle()) {
        NoteWake(*rec.object);
        world.removeCollisionObject(rec.object.get());
    }
    rec.object.reset();
}

// Puts the collider's own object (static or trigger) into the world with its current shape.
void PhysicsWorld::Impl::RefreshOwnObject(ColliderRec& rec, int slot) {
    // The old object goes first, so a collider that no longer needs one, or has no shape, ends up
    // with none.
    RemoveOwnObject(rec);
    if (!NeedsOwnObject(rec) || !rec.shape) return;
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(rec.shape.get());
    object->setWorldTransform(ColliderWorldPose(rec));
    object->setUserIndex(slot);
    object->setUserIndex3(rec.body >= 0 ? rec.body + 16 : OwnerCollider);
    // Bullet calls the contact-added callback only if one of the two objects has this flag; the
    // callback tags points with collider slots.
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Contact points are still made, which trigger events need, but they push nothing.
    if (rec.collider->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (rec.body >= 0) {
        BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
        object->setUserIndex2(b.rb->isKinematic() ? RoleKinematic : RoleDynamic);
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // An object that rides on a body is moved from outside, so it must not fall asleep,
        // whether that body is kinematic or dynamic.
        object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        object->setUserIndex2(RoleStatic);
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // Bullet skips a pair when both sides are inactive, so two static colliders are not tested
        // against each other.
        object->forceActivationState(ISLAND_SLEEPING);
    }
    object->setCollisionFlags(flags);
    // Bullet computes the broadphase box from shape and pose on adding, so both are set by now.
    world.addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
    rec.object = std::move(object);
}

// Moves the record from its present body to bodySlot, where -1 means none. Both bodies are marked
// dirty because both lists change.
void PhysicsWorld::Impl::Attach(int slot, int bodySlot) {
    ColliderRec& rec = *colliders[static_cast<std::size_t>(slot)];
    if (rec.body == bodySlot) return;
    if (rec.body >= 0) {
        BodyRec& old = *bodies[static_cast<std::size_t>(rec.body)];
        std::erase(old.colliders, slot);
        old.dirty = true;
    }
    rec.body = bodySlot;
    if (bodySlot >= 0) {
        BodyRec& b = *bodies[static_cast<std::size_t>(bodySlot)];
        b.colliders.push_back(slot);
        b.dirty = true;
        // A non-convex mesh changes to a hull (or back) with its body.
        if (rec.meshCollider) rec.shapeDirty = true;
    } else if (rec.meshCollider) {
        rec.shapeDirty = true;
    }
    structureDirty = true;
    rec.stamp = ~0ull;
}

// Only valid while the record has a body. With no rotation or offset, a body at x = 10 and a
// collider at x = 12 give x = 2.
btTransform PhysicsWorld::Impl::PoseInBody(const ColliderRec& rec) const {
    const BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
    return PoseOf(b.rb->transform()).inverse() * ColliderWorldPose(rec);
}

// ---- registration -------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.physicsSlot >= 0) return;
    int slot;
    if (!impl->freeColliders.empty()) {
        slot = impl->freeColliders.back();
        impl->freeColliders.pop_back();
    } else {
        slot = static_cast<int>(impl->colliders.size());
        impl->colliders.emplace_back();
    }
    auto rec = std::make_unique<Impl::ColliderRec>();
    rec->collider = &collider;
    rec->meshCollider = dynamic_cast<MeshCollider*>(&collider);
    // Slots are reused but ids keep counting, so a new collider in an old slot is not mistaken for
    // one that was already touching.
    rec->pairId = impl->nextPairId++;
    impl->colliders[static_cast<std::size_t>(slot)] = std::move(rec);
    collider.physicsSlot = slot;
    impl->Attach(slot, impl->ResolveBody(collider));
    // Attach marks only mesh shapes, and returns early when the body is unchanged, so a new record
    // of any kind is marked here.
    impl->colliders[static_cast<std::size_t>(slot)]->shapeDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    auto* rec = impl->RecOf(collider);
    if (!rec) return;
    int slot = collider.physicsSlot;
    // Detaching comes first, while the record still exists, so that no body keeps a slot number
    // that is about to be reused.
    impl->Attach(slot, -1);
    impl->RemoveOwnObject(*rec);
    impl->RetireShape(*rec);
    impl->colliders[static_cast<std::size_t>(slot)].reset();
    impl->freeColliders.push_back(slot);
    collider.physicsSlot = -1;
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    auto* rec = impl->RecOf(collider);
    if (!rec) return;
    // Nothing is rebuilt here, so setting size and then centre only raises the same flags twice.
    rec->shapeDirty = true;
    if (rec->body >= 0) impl->bodies[static_cast<std::size_t>(rec->body)]->dirty = true;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& collider) const {
    auto* rec = impl->RecOf(collider);
    if (!rec || rec->body < 0) return nullptr;
    return impl->bodies[static_cast<std::size_t>(rec->body)]->rb;
}

} // namespace engine
