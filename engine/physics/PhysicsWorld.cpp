/*
 * Owns the life of the Bullet world and moves it forward in fixed steps. Construction installs the
 * pair filter and callbacks and then registers components that are already enabled. BeginFrame
 * adds frame time to the accumulator; a FixedStep takes its share out, syncs scene changes into
 * Bullet, simulates, and then collects and delivers contact events. That order matters: the step
 * must see the current scene, and the events must come from the finished step.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <vector>

// The service and its Bullet world: setting the world up, the frame hooks and the fixed step (sync,
// step, contacts). The other parts of PhysicsWorld::Impl are listed in PhysicsWorldImpl.h.

namespace engine {

using namespace detail;

namespace {

// The most recently constructed service; a plain pointer that owns nothing.
PhysicsWorld* currentPhysics = nullptr;

} // namespace

// ---- the Bullet world ---------------------------------------------------------------------------

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Finds the body slot behind either kind of object. An object that is not the body itself
    // stores the slot plus 16, so 19 means body 3, and a value below 16 turns negative, meaning no
    // body.
    int bodyA = a->getUserIndex3() == OwnerBody ? a->getUserIndex() : a->getUserIndex3() - 16;
    int bodyB = b->getUserIndex3() == OwnerBody ? b->getUserIndex() : b->getUserIndex3() - 16;
    if (bodyA >= 0 && bodyA == bodyB) return false; // parts of one body never meet
    bool triggerA = (a->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    bool triggerB = (b->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    int roleA = a->getUserIndex2(), roleB = b->getUserIndex2();
    // A trigger pair needs one side that is not static, while the solid pairs below need a dynamic
    // side, since otherwise neither object could be pushed.
    if (triggerA || triggerB) return roleA != RoleStatic || roleB != RoleStatic;
    return roleA == RoleDynamic || roleB == RoleDynamic;
}

PhysicsWorld::Impl::Impl() {
    world.setGravity(ToBt(gravity));
    // Bullet then refreshes the boxes of active objects only during a step, so an inactive object
    // that is moved needs its box updated explicitly.
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // This is a global of Bullet, shared by all worlds in the process, not a setting of this one.
    gContactAddedCallback = &OnContactAdded;
    dispatcher.setNearCallback(&NearCallback);
    dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE,
                                           &hullPairs);
    // Each triangle of a mesh a hull touches is one more such pair (made afresh every step).
    dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE,
                                           &hullPairs);
}

// Bullet's world keeps bare pointers, so whatever is still in it is taken out while the records
// that own the objects are alive. Records never added to the world are passed over.
PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies)
        if (b && b->body && b->body->isInWorld()) world.removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c && c->object && c->object->getBroadphaseHandle())
            world.removeCollisionObject(c->object.get());
}

// ---- step ---------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(float dt) {
    // Keeps the velocities from before the step, as the solver overwrites them.
    for (auto& b : bodies) {
        if (!b || !b->body) continue;
        b->preLinear = b->body->getLinearVelocity();
        b->preAngular = b->body->getAngularVelocity();
    }
    // With zero substeps allowed, Bullet advances once by exactly dt and keeps no leftover time of
    // its own; the accumulator here does that job.
    world.stepSimulation(dt, 0, dt);
    WriteBack();
}

// ---- the service --------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {
    currentPhysics = this;
    // Components enabled before the service existed register now.
    if (World* world = World::CurrentOrNull()) {
        std::vector<Component*> all = world->AllComponents();
        // Two passes, so that the enabled bodies are all registered before the first collider is
        // added, whatever order the components come in.
        for (Component* c : all)
            if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->isActiveAndEnabled()) AddBody(*rb);
        for (Component* c : all)
            if (auto* col = dynamic_cast<Collider*>(c); col && col->isActiveAndEnabled()) AddCollider(*col);
    }
}

PhysicsWorld::~PhysicsWorld() {
    // The components can outlive this service, so their slots are reset to -1 and no longer index
    // records that are about to go.
    for (auto& rec : impl->colliders)
        if (rec) rec->collider->physicsSlot = -1;
    for (auto& rec : impl->bodies)
        if (rec) rec->rb->physicsSlot = -1;
    // A newer service may have taken over the pointer already; it must then stay.
    if (currentPhysics == this) currentPhysics = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    return currentPhysics;
}

Vector3 PhysicsWorld::gravity() const {
    return impl->gravity;
}

void PhysicsWorld::SetGravity(Vector3 value) {
    if (!Finite(value)) {
        Log::Error("Physics gravity must be finite; ignored");
        return;
    }
    impl->gravity = value;
    impl->world.setGravity(ToBt(value));
    // Bullet's own setter passes over sleeping bodies. Those that use gravity are set and woken
    // here, or a resting body would ignore the change until something else woke it.
    for (auto& b : impl->bodies)
        if (b && b->body && b->rb->useGravity()) {
            b->body->setGravity(ToBt(value));
            b->body->activate(true);
        }
}

void PhysicsWorld::BeginFrame(World&) {
    // A negative time scale counts as a standstill. The cap applies after scaling: with a maximum
    // of 0.1, a frame of 0.5 s at scale 1 adds 0.1 and the rest is dropped, which limits the steps
    // owed after a long frame.
    float scaled = Time::unscaledDeltaTime * std::max(0.0f, Time::timeScale);
    impl->accumulator += std::min(scaled, Time::maximumDeltaTime);
}

void PhysicsWorld::FixedStep(World& world, float dt) {
    // Clamped so that rounding cannot leave a negative remainder.
    impl->accumulator = std::max(0.0, impl->accumulator - dt);
    impl->Sync();
    impl->Step(dt);
    // Events are gathered into a list of their own before delivery, so handlers run only after the
    // collecting has ended.
    std::vector<Impl::Event> events = impl->CollectEvents();
    Impl::DeliverEvents(world, events);
}

void PhysicsWorld::SceneUnloaded(World&) {
    // Bodies that lost colliders let go of their old compounds, then nothing points at the shapes.
    impl->Sync(/*freeBigShapesOnWorker=*/false);
}

void PhysicsWorld::SyncTransforms() {
    impl->Sync();
}

// Freed slots stay in the list as null, so its size would count too many.
int PhysicsWorld::BodyCount() const {
    int n = 0;
    for (auto& b : impl->bodies) n += b ? 1 : 0;
    return n;
}

// Kinematic bodies are left out even when Bullet holds them active.
int PhysicsWorld::AwakeBodyCount() const {
    int n = 0;
    for (auto& b : impl->bodies) n += (b && b->body && b->body->isActive() && !b->kinematicBuilt) ? 1 : 0;
    return n;
}

} // namespace engine
