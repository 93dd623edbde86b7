/*
 * Change stamps keep the two directions apart: records remember the stamp of their transform as
 * last seen, and a different stamp means something else has moved it. Sync settles colliders
 * first, because that can mark bodies dirty, then rebuilds or moves the bodies, and finally wakes
 * sleepers around the boxes gathered by NoteWake. WriteBack and LateFrame read the stamp again
 * after writing a transform, so the next Sync doesn't mistake their own writes for a teleport.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <vector>

// Transforms into the simulation and back out: before a step or a query, moved, re-parented, resized
// or changed colliders and bodies are applied (and bodies near what vanished are woken); after a step
// dynamic bodies are written back to their transforms, and at the end of each frame interpolated or
// extrapolated between steps.

namespace engine {

using namespace detail;

namespace {

struct AabbCollector final : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

} // namespace

// ---- sync ---------------------------------------------------------------------------------------

// Brings collider membership and shapes up to date with their transforms and settings.
void PhysicsWorld::Impl::SettleColliders() {
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderRec* rec = colliders[i].get();
        if (!rec) continue;
        int slot = static_cast<int>(i);
        Collider& c = *rec->collider;
        Transform& t = c.transform();
        bool moved = false;
        if (t.changeStamp() != rec->stamp) {
            rec->stamp = t.changeStamp();
            moved = true;
            // A changed stamp can also mean a new parent, so the owning body is looked up again
            // before poses are compared.
            int owner = ResolveBody(c);
            if (owner != rec->body) Attach(slot, owner);
            Vector3 scale = t.lossyScale();
            // Scale is built into the shape, so a change beyond 0.00001 on any axis needs a
            // rebuild: 1 to 1.1 does, 1 to 1.000005 is taken as rounding noise.
            if (glm::any(glm::greaterThan(glm::abs(scale - rec->builtScale), Vector3(1e-5f))))
                rec->shapeDirty = true;
        }
        if (rec->meshCollider && rec->meshCollider->MeshVersion() != rec->meshVersion)
            rec->shapeDirty = true;
        if (rec->shapeDirty) {
            // Noted before BuildShape, while the object still has its old outline; bodies resting
            // on that outline may lose their support.
            if (rec->object) NoteWake(*rec->object);
            BuildShape(*rec, slot);
            if (rec->body >= 0) bodies[static_cast<std::size_t>(rec->body)]->dirty = true;
            RefreshOwnObject(*rec, slot);
            continue;
        }
        bool hasObject = rec->object != nullptr;
        // The need for an object of its own has flipped either way; a collider with neither shape
        // nor object has nothing to refresh.
        if (NeedsOwnObject(*rec) != hasObject && (rec->shape || hasObject)) {
            RefreshOwnObject(*rec, slot);
            continue;
        }
        if (moved && rec->body >= 0 && !c.isTrigger()) {
            BodyRec& b = *bodies[static_cast<std::size_t>(rec->body)];
            // When the whole body moves, the collider's pose within it stays the same and nothing
            // is rebuilt; only a shift relative to the body makes it dirty.
            if (!b.dirty && !SamePose(PoseInBody(*rec), rec->poseInBody)) b.dirty = true;
        }
        if (moved && rec->object) {
            // The wake box must cover the place being left, so it is taken before the new pose is
            // set.
            if (rec->body < 0) NoteWake(*rec->object);
            rec->object->setWorldTransform(ColliderWorldPose(*rec));
            world.updateSingleAabb(rec->object.get());
        }
    }
}

void PhysicsWorld::Impl::Sync(bool freeBigShapesOnWorker) {
    SettleColliders();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyRec* b = bodies[i].get();
        if (!b) continue;
        if (b->dirty || !b->body) {
            BuildBody(*b, static_cast<int>(i));
            continue;
        }
        Transform& t = b->rb->transform();
        if (t.changeStamp() == b->stamp) continue;
        b->stamp = t.changeStamp();
        btTransform pose = PoseOf(t);
        // A kinematic body goes on even with an unchanged pose, so that Bullet sees two equal
        // poses and derives zero velocity.
        if (SamePose(pose, b->latest) && !b->kinematicBuilt) continue;
        // Bullet places a body by its centre of mass. With an unrotated transform at y = 5 and an
        // offset of 1 up, the body goes to y = 6; WriteBack applies the inverse to return to 5.
        btTransform com = pose * b->comOffset;
        if (b->kinematicBuilt) {
            // Bullet derives the kinematic velocity from the last pose and this one.
            b->body->setWorldTransform(com);
        } else {
            // A dynamic body is teleported: Bullet's interpolation pose and `previous` jump along
            // with it, otherwise the picture would sweep through the space between.
            b->body->setWorldTransform(com);
            b->body->setInterpolationWorldTransform(com);
            b->body->activate(true);
            b->previous = pose;
        }
        b->latest = pose;
        world.updateSingleAabb(b->body.get());
    }
    ReleaseRetired(freeBigShapesOnWorker);
    WakeAround();
}

void PhysicsWorld::Impl::NoteWake(const btCollisionObject& object) {
    // The box is stored by value, so it stays valid after the object moves or is destroyed.
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    wakeBoxes.emplace_back(lo, hi);
}

void PhysicsWorld::Impl::WakeAround() {
    if (wakeBoxes.empty()) return;
    AabbCollector collector;
    for (auto& [lo, hi] : wakeBoxes) {
        // Padding catches neighbours that rest with a small gap: one 0.03 away from the box is
        // still found.
        btVector3 pad(0.05f, 0.05f, 0.05f);
        broadphase.aabbTest(lo - pad, hi + pad, collector);
    }
    wakeBoxes.clear();
    for (btCollisionObject* object : collector.found)
        if (object->getUserIndex3() == OwnerBody && object->getUserIndex2() == RoleDynamic)
            object->activate(true);
}

// ---- back to the transforms ---------------------------------------------------------------------

void PhysicsWorld::Impl::WriteBack() {
    for (auto& b : bodies) {
        if (!b || !b->body || b->kinematicBuilt) continue;
        if (!b->body->isActive()) {
            // With both poses equal, blending gives the same result for any alpha.
            b->previous = b->latest;
            continue;
        }
        btTransform pose = b->body->getWorldTransform() * b->comOffset.inverse();
        // The order matters: `latest` must be handed to `previous` before the new pose replaces
        // it.
        b->previous = b->latest;
        b->latest = pose;
        Transform& t = b->rb->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b->stamp = t.changeStamp();
        b->lateWritten = false;
        for (int cs : b->colliders) {
            ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
            // Child colliders moved along with the body, so their stamps are taken over too.
            // SettleColliders will then skip them, which is why objects of their own are moved
            // here.
            rec.stamp = rec.collider->transform().changeStamp();
            if (rec.object) {
                rec.object->setWorldTransform(ColliderWorldPose(rec));
                world.updateSingleAabb(rec.object.get());
            }
        }
    }
}

void PhysicsWorld::LateFrame(World&) {
    float dt = std::max(Time::fixedDeltaTime, 1e-6f);
    // The share of a step not yet simulated: 0.005 s left over of a 0.02 s step gives 0.25.
    float alpha = std::clamp(static_cast<float>(impl->accumulator / dt), 0.0f, 1.0f);
    for (auto& b : impl->bodies) {
        if (!b || !b->body || b->kinematicBuilt) continue;
        RigidbodyInterpolation mode = b->rb->interpolation();
        if (mode == RigidbodyInterpolation::None) continue;
        Transform& t = b->rb->transform();
        if (t.changeStamp() != b->stamp) continue; // moved by game code: that teleport wins
        if (!b->body->isActive() && b->lateWritten) continue;
        btTransform pose;
        if (mode == RigidbodyInterpolation::Interpolate) {
            // Shows the body up to one step late: from x = 1 to x = 2 at alpha 0.25 it is drawn at
            // 1.25.
            pose.setOrigin(b->previous.getOrigin().lerp(b->latest.getOrigin(), alpha));
            pose.setRotation(b->previous.getRotation().slerp(b->latest.getRotation(), alpha));
        } else {
            btTransform ahead;
            // Predicts from the current velocity instead: 4 units/s over 0.005 s puts the body
            // 0.02 ahead.
            btTransformUtil::integrateTransform(b->body->getWorldTransform(), b->body->getLinearVelocity(),
                                                b->body->getAngularVelocity(), alpha * dt, ahead);
            pose = ahead * b->comOffset.inverse();
        }
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // Keeps the displayed pose out of the simulation, as Sync sees no change and leaves the
        // body where the last step put it.
        b->stamp = t.changeStamp();
        b->lateWritten = true;
        for (int cs : b->colliders) {
            auto& rec = *impl->colliders[static_cast<std::size_t>(cs)];
            rec.stamp = rec.collider->transform().changeStamp();
        }
    }
}

} // namespace engine
