/*
 * Turns the contact points left by a step into enter events in two phases. CollectEvents reads the
 * manifolds, compares the pairs with the `touching` list of its previous call and replaces that
 * list; DeliverEvents then calls the components on both sides. Colliders are found only through
 * the slots that OnContactAdded wrote into each point. The events hold references that can turn
 * empty, because a callback may destroy something a later event names.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <utility>
#include <vector>

// Contacts that began: each contact point is tagged with its two colliders as Bullet makes it; after
// a step the manifolds are grouped by collider pair, pairs not touching before become events
// (relative velocity, up to four contact points, deepest first), and the events are delivered as
// OnCollisionEnter / OnTriggerEnter.

namespace engine {

using namespace detail;

namespace {

// A contact counts as begun once the surfaces are this close (metres); it ends only when the pair
// has no contact point left at all, so a resting body hovering around zero does not re-fire.
constexpr float kBeginDistance = 0.005f;

} // namespace

// Starts at the innermost shape, such as one part of a compound, and goes outwards to the first
// shape that carries a slot. Bullet's default user index is -1, so untagged shapes are passed
// over.
int detail::SlotOf(const btCollisionObjectWrapper* wrapper) {
    for (; wrapper; wrapper = wrapper->m_parent) {
        int slot = wrapper->getCollisionShape()->getUserIndex();
        if (slot >= 0) return slot;
    }
    return -1;
}

bool detail::OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                            const btCollisionObjectWrapper* w1, int, int) {
    cp.m_index0 = SlotOf(w0);
    cp.m_index1 = SlotOf(w1);
    return false;
}

// ---- contacts -----------------------------------------------------------------------------------

btVector3 PhysicsWorld::Impl::VelocityAt(const ColliderRec& rec, const btVector3& point) const {
    // A collider without a body counts as standing still.
    if (rec.body < 0) return {0, 0, 0};
    const BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
    if (!b.body) return {0, 0, 0};
    // After the step the solver has already changed a dynamic body's velocity, so the values saved
    // before it are used to get the impact speed.
    btVector3 lin = b.kinematicBuilt ? b.body->getLinearVelocity() : b.preLinear;
    btVector3 ang = b.kinematicBuilt ? b.body->getAngularVelocity() : b.preAngular;
    // Spin adds to the speed away from the centre of mass: turning at 2 rad/s about z, a point 3
    // along x moves at 6 along y.
    return lin + ang.cross(point - b.body->getCenterOfMassPosition());
}

const btCollisionObject* PhysicsWorld::Impl::ObjectOf(const ColliderRec& rec) const {
    // The own object comes first: a trigger on a body touches through its own object, not through
    // the body's.
    if (rec.object) return rec.object.get();
    if (rec.body >= 0) return bodies[static_cast<std::size_t>(rec.body)]->body.get();
    return nullptr;
}

std::vector<PhysicsWorld::Impl::Event> PhysicsWorld::Impl::CollectEvents() {
    pairRuns.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        int count = manifold->getNumContacts();
        for (int p = 0; p < count; ++p) {
            const btManifoldPoint& cp = manifold->getContactPoint(p);
            ColliderRec* r0 = ColliderAt(cp.m_index0);
            ColliderRec* r1 = ColliderAt(cp.m_index1);
            if (!r0 || !r1 || r0 == r1) continue;
            // The point's sides follow the manifold's bodies; make sure r0 is body 0's.
            if (ObjectOf(*r0) != manifold->getBody0()) {
                // Neither collider belongs to body 0, so the tags do not fit this manifold and the
                // point is skipped.
                if (ObjectOf(*r1) != manifold->getBody0()) continue;
                std::swap(r0, r1);
            }
            if (ObjectOf(*r1) != manifold->getBody1()) continue;
            // The smaller id always comes first, so a pair has one key whichever way round Bullet
            // holds it. Ids 7 and 4 give the key {4, 7} with flip set, and side A is then the
            // collider with id 4.
            bool flip = r0->pairId > r1->pairId;
            PairKey key = flip ? PairKey{r1->pairId, r0->pairId} : PairKey{r0->pairId, r1->pairId};
            if (!pairRuns.empty()) {
                PairRun& last = pairRuns.back();
                // One manifold can hold points of several pairs when a body has several colliders.
                // Points 0 and 1 of one pair and point 2 of another become two runs: first 0 with
                // count 2, and first 2 with count 1.
                if (last.manifold == manifold && last.first + last.count == p && last.key == key) {
                    ++last.count;
                    continue;
                }
            }
            int s0 = r0->collider->physicsSlot, s1 = r1->collider->physicsSlot;
            pairRuns.push_back({key, static_cast<int>(pairRuns.size()), flip ? s1 : s0, flip ? s0 : s1,
                                flip, manifold, p, 1});
        }
    }
    // Grouped by pair, in pair order (the order events are delivered in), manifold order within.
    std::sort(pairRuns.begin(), pairRuns.end(), [](const PairRun& x, const PairRun& y) {
        // std::sort does not keep equal elements in place, so `order` breaks the tie.
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });

    std::vector<Event> events;
    nextTouching.clear();
    // `touching` was filled in key order, so one forward pass over both sorted lists finds the
    // pairs that were there before.
    auto was = touching.begin();
    // Each round takes all runs of one key: keys 2, 2, 5 give the ranges [0, 2) and [2, 3).
    for (std::size_t first = 0, last = 0; first < pairRuns.size(); first = last) {
        const PairKey key = pairRuns[first].key;
        last = first + 1;
        while (last < pairRuns.size() && pairRuns[last].key == key) ++last;
        while (was != touching.end() && *was < key) ++was;
        if (was != touching.end() && *was == key) {
            // Kept whatever the distance is now. A pair without points has no run and so is not
            // copied, which lets it begin again later.
            nextTouching.push_back(key);
            continue;
        }
        float minDistance = 1e30f;
        btVector3 deepestPoint(0, 0, 0);
        for (std::size_t r = first; r < last; ++r) {
            const PairRun& run = pairRuns[r];
            for (int p = run.first; p < run.first + run.count; ++p) {
                const btManifoldPoint& cp = run.manifold->getContactPoint(p);
                if (cp.getDistance() < minDistance) {
                    minDistance = cp.getDistance();
                    deepestPoint = (cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f;
                }
            }
        }
        // A pair that is merely near is not recorded as touching, so it is tested afresh next
        // time: 0.02 is skipped, 0.004 begins.
        if (minDistance > kBeginDistance) continue;
        nextTouching.push_back(key);
        ColliderRec& a = *colliders[static_cast<std::size_t>(pairRuns[first].slotA)];
        ColliderRec& b = *colliders[static_cast<std::size_t>(pairRuns[first].slotB)];
        Event e;
        e.a = a.collider;
        e.b = b.collider;
        e.bodyA = a.body >= 0 ? bodies[static_cast<std::size_t>(a.body)]->rb : nullptr;
        e.bodyB = b.body >= 0 ? bodies[static_cast<std::size_t>(b.body)]->rb : nullptr;
        e.trigger = a.collider->isTrigger() || b.collider->isTrigger();
        // Velocity of A minus that of B: A falling at 3 m/s onto a static B gives -3 along y.
        e.relativeVelocity = FromBt(VelocityAt(a, deepestPoint) - VelocityAt(b, deepestPoint));
        // Seen from A: normals point from B towards A. At most four points, deepest first.
        for (std::size_t r = first; r < last; ++r) {
            const PairRun& run = pairRuns[r];
            for (int p = run.first; p < run.first + run.count && e.points.size() < 4; ++p) {
                const btManifoldPoint& cp = run.manifold->getContactPoint(p);
                ContactPoint point;
                point.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
                // Bullet's normal points from body 1 towards body 0. With flip set, A is body 1,
                // so the sign changes.
                point.normal = FromBt(run.flip ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB);
                point.separation = cp.getDistance();
                point.thisCollider = a.collider;
                point.otherCollider = b.collider;
                e.points.push_back(point);
            }
        }
        std::stable_sort(
            e.points.begin(), e.points.end(),
            [](const ContactPoint& x, const ContactPoint& y) { return x.separation < y.separation; });
        events.push_back(std::move(e));
    }
    // `nextTouching` was built in key order, which the merge in the next call relies on. Swapping
    // keeps both buffers for reuse.
    touching.swap(nextTouching);
    return events;
}

// ---- delivery -----------------------------------------------------------------------------------

namespace {

// The objects that hear about a collider's contacts: its own, and its body's when that is another.
std::vector<Ref<Component>> Listeners(Collider& collider, Rigidbody* body) {
    // A snapshot of references, since callbacks may add or destroy components while the list is
    // being worked through.
    std::vector<Ref<Component>> out;
    auto add = [&](GameObject& go) {
        for (auto& c : go.Components())
            if (!dynamic_cast<Transform*>(c.get())) out.emplace_back(c.get());
    };
    add(collider.gameObject());
    if (body && &body->gameObject() != &collider.gameObject()) add(body->gameObject());
    return out;
}

// Calls the listeners one by one and checks again before each, because `call` dereferences the
// colliders. A listener that has been destroyed or disabled meanwhile is passed over and the rest
// still run.
template <class F>
void Deliver(World& world, const std::vector<Ref<Component>>& listeners, const char* hook,
             const Ref<Collider>& a, const Ref<Collider>& b, F&& call) {
    for (auto& ref : listeners) {
        if (!a || !b) return; // one side went away in an earlier callback
        Component* c = ref.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        world.Invoke(*c, hook, [&] { call(*c); });
    }
}

} // namespace

void PhysicsWorld::Impl::DeliverEvents(World& world, std::vector<Event>& events) {
    for (auto& e : events) {
        // A callback of an earlier event may have destroyed a collider; the whole event is then
        // dropped.
        if (!e.a || !e.b) continue;
        // Both lists are taken before anyone is called, so a component added by A's callbacks does
        // not hear this event.
        auto listenersA = Listeners(*e.a, e.bodyA.Get());
        auto listenersB = Listeners(*e.b, e.bodyB.Get());
        if (e.trigger) {
            Deliver(world, listenersA, "OnTriggerEnter", e.a, e.b,
                    [&](Component& c) { c.OnTriggerEnter(*e.b); });
            Deliver(world, listenersB, "OnTriggerEnter", e.a, e.b,
                    [&](Component& c) { c.OnTriggerEnter(*e.a); });
            continue;
        }
        Collision forA;
        forA.collider = e.b.Get();
        forA.gameObject = &e.b->gameObject();
        forA.rigidbody = e.bodyB.Get();
        forA.relativeVelocity = e.relativeVelocity;
        forA.contacts = e.points;
        Deliver(world, listenersA, "OnCollisionEnter", e.a, e.b,
                [&](Component& c) { c.OnCollisionEnter(forA); });
        // A's callbacks may have destroyed either side, and building B's view dereferences both.
        if (!e.a || !e.b) continue;
        Collision forB;
        forB.collider = e.a.Get();
        forB.gameObject = &e.a->gameObject();
        forB.rigidbody = e.bodyA.Get();
        // B gets the mirror image: a velocity of -3 along y with normal (0, 1, 0) for A becomes +3
        // with (0, -1, 0). Points and separations stay the same.
        forB.relativeVelocity = -e.relativeVelocity;
        forB.contacts = e.points;
        for (auto& p : forB.contacts) {
            p.normal = -p.normal;
            std::swap(p.thisCollider, p.otherCollider);
        }
        Deliver(world, listenersB, "OnCollisionEnter", e.a, e.b,
                [&](Component& c) { c.OnCollisionEnter(forB); });
    }
}

} // namespace engine
