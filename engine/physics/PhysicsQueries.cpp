/*
 * Answers ray casts and sphere overlaps from Bullet's world. Both queries reject unusable input,
 * then run Sync so that pending changes are in the simulation before Bullet looks for candidates.
 * A ray takes its candidates from the broadphase and tests them collider by collider, shrinking
 * its reach with each closer hit; a sphere is a temporary object whose contact points are traced
 * back to collider slots. Layers and the trigger setting are applied here per collider, not by
 * Bullet's own filtering.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

// Queries: the nearest collider along a ray, and every collider a sphere touches, on the layers of a
// mask (triggers as the world's setting says).

namespace engine {

using namespace detail;

namespace {

// The range check comes first because shifting by a negative count or by 32 and more is undefined.
// Layer 2 against ~(1 << 2) leaves bit 0 clear after the shift, so it is refused.
bool InMask(int layer, int mask) {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
}

// Only gathers objects during the tree walk; the exact tests wait until the list has been sorted.
struct ObjectCollector final : btBroadphaseRayCallback {
    std::vector<const btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Slab test of the segment origin + dir·t, t in [t0, t1], against a box; narrows [t0, t1].
bool ClipToBox(const btVector3& origin, const btVector3& dir, const btVector3& lo, const btVector3& hi,
               float& t0, float& t1) {
    for (int axis = 0; axis < 3; ++axis) {
        float d = dir[axis];
        // Nearly parallel to this pair of faces: dividing would blow up, so the origin must
        // already lie between them, and the interval stays as it is.
        if (std::fabs(d) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return false;
            continue;
        }
        float a = (lo[axis] - origin[axis]) / d, b = (hi[axis] - origin[axis]) / d;
        // With a negative direction the ray meets the high face first, so the two distances are
        // swapped into entry and exit.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

} // namespace

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask) {
    if (!Finite(ray.origin) || !Finite(ray.direction) || glm::length(ray.direction) < 1e-12f) return false;
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(maxDistance > 0.0f)) return false;
    impl->Sync();
    // The broad pass uses a long but finite segment; each candidate is then tested on the short
    // piece of the ray that crosses its box, which keeps far hits precise.
    float length = std::min(maxDistance, 1e6f);
    btVector3 origin = ToBt(ray.origin);
    btVector3 dir = ToBt(glm::normalize(ray.direction));
    btVector3 to = origin + dir * length;

    ObjectCollector collector;
    btVector3 delta = to - origin;
    collector.m_rayDirectionInverse = btVector3(delta.x() == 0 ? BT_LARGE_FLOAT : 1 / delta.x(),
                                                delta.y() == 0 ? BT_LARGE_FLOAT : 1 / delta.y(),
                                                delta.z() == 0 ? BT_LARGE_FLOAT : 1 / delta.z());
    collector.m_signs[0] = collector.m_rayDirectionInverse.x() < 0.0f;
    collector.m_signs[1] = collector.m_rayDirectionInverse.y() < 0.0f;
    collector.m_signs[2] = collector.m_rayDirectionInverse.z() < 0.0f;
    collector.m_lambda_max = delta.dot(delta);
    impl->broadphase.rayTest(origin, to, collector);

    // Every accepted hit lowers this limit, so later boxes that begin beyond it are dropped by
    // ClipToBox without a shape test.
    float best = length;
    bool found = false;
    RaycastHit result;
    auto test = [&](Impl::ColliderRec& rec, const btCollisionObject& object, const btTransform& pose) {
        Collider& c = *rec.collider;
        if (!rec.shape || !InMask(c.gameObject().layer, layerMask)) return;
        if (c.isTrigger() && !hitTriggers) return;
        btVector3 lo, hi;
        rec.shape->getAabb(pose, lo, hi);
        float t0 = 0.0f, t1 = best;
        if (!ClipToBox(origin, dir, lo, hi, t0, t1)) return;
        // The padding gives a flat box, where entry equals exit, a segment of some length. A box
        // crossed from 7 to 8 is tested from 6.95 to 8.05, and a hit at fraction 0.5 lies at 6.95
        // + 0.5 · 1.1 = 7.5.
        float start = std::max(0.0f, t0 - 0.05f), end = std::min(best, t1 + 0.05f);
        if (end <= start) return;
        btVector3 from = origin + dir * start, until = origin + dir * end;
        btCollisionWorld::ClosestRayResultCallback cb(from, until);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), until),
                                        const_cast<btCollisionObject*>(&object), rec.shape.get(), pose, cb);
        if (!cb.hasHit()) return;
        float distance = start + cb.m_closestHitFraction * (end - start);
        // Until something is found, best is the ray's full length, so a hit exactly at that
        // distance still counts.
        if (distance > best || (found && distance == best)) return;
        best = distance;
        found = true;
        result.collider = &c;
        result.distance = distance;
        result.point = FromBt(origin + dir * distance);
        btVector3 n = cb.m_hitNormalWorld;
        if (n.length2() > 0) n.normalize();
        // The reported normal always faces back along the ray, even when a triangle is hit from
        // behind.
        if (n.dot(dir) > 0) n = -n;
        result.normal = FromBt(n);
    };
    // In slot order, not address order: of two hits at the same distance the one tested first wins,
    // and that must not depend on where the heap put the objects.
    auto key = [](const btCollisionObject* o) { return std::pair(o->getUserIndex3(), o->getUserIndex()); };
    std::sort(collector.found.begin(), collector.found.end(),
              [&](const btCollisionObject* a, const btCollisionObject* b) { return key(a) < key(b); });
    collector.found.erase(std::unique(collector.found.begin(), collector.found.end()), collector.found.end());
    for (const btCollisionObject* object : collector.found) {
        if (object->getUserIndex3() == OwnerBody) {
            Impl::BodyRec* b = impl->bodies[static_cast<std::size_t>(object->getUserIndex())].get();
            if (!b) continue;
            int child = 0;
            for (int cs : b->colliders) {
                auto& rec = *impl->colliders[static_cast<std::size_t>(cs)];
                // The child index relies on the compound holding the body's solid colliders in
                // list order, so skipped ones must not advance it: with box, trigger, sphere, the
                // sphere is child 1. Triggers are tested through their own objects below.
                if (rec.collider->isTrigger() || !rec.shape) continue;
                test(rec, *object,
                     b->compound ? object->getWorldTransform() * b->compound->getChildTransform(child)
                                 : object->getWorldTransform());
                ++child;
            }
        } else if (auto* rec = impl->ColliderAt(object->getUserIndex())) {
            test(*rec, *object, object->getWorldTransform());
        }
    }
    if (found && hit) *hit = result;
    return found;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask) {
    std::vector<Collider*> out;
    if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) return out;
    impl->Sync();
    // A zero radius is valid and acts as a point-like sphere of the smallest size.
    btSphereShape sphere(std::max(radius, kSmallest));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Collect final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        // A set, because one collider can yield several contact points.
        std::unordered_set<int> slots;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Positive distances are gaps: Bullet may report points slightly before contact, so
            // 0.01 is ignored while 0 or a penetration counts.
            if (cp.getDistance() > 1e-4f) return 0;
            // The probe can arrive as either side of the pair.
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
            int slot = SlotOf(other);
            if (slot >= 0) slots.insert(slot);
            return 0;
        }
    } collect;
    collect.probe = &probe;
    impl->world.contactTest(&probe, collect);
    for (int slot : collect.slots) {
        auto* rec = impl->ColliderAt(slot);
        if (!rec) continue;
        Collider& c = *rec->collider;
        if (!InMask(c.gameObject().layer, layerMask)) continue;
        if (c.isTrigger() && !hitTriggers) continue;
        out.push_back(&c);
    }
    // The set has no useful order; sorting by instance id makes the result repeatable.
    std::sort(out.begin(), out.end(),
              [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return out;
}

} // namespace engine
