#include "engine/physics/HullCollision.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Largest distance at which Bullet still keeps a contact point between two shapes (the dispatcher
// takes the smaller of the two; the larger is the safe bound).
btScalar BreakingThreshold(const btCollisionShape& a, const btCollisionShape& b) {
    return std::max({a.getContactBreakingThreshold(gContactBreakingThreshold),
                     b.getContactBreakingThreshold(gContactBreakingThreshold), gContactBreakingThreshold});
}

// True when the boxes (centre and half extents in the frame `pose`) are more than `gap` apart along
// one of the 15 separating axes of two boxes.
bool BoxesApart(const btTransform& poseA, const btVector3& centreA, const btVector3& halfA,
                const btTransform& poseB, const btVector3& centreB, const btVector3& halfB, btScalar gap) {
    const btMatrix3x3& ra = poseA.getBasis();
    const btMatrix3x3& rb = poseB.getBasis();
    btVector3 t = poseB(centreB) - poseA(centreA);
    btVector3 axA[3] = {ra.getColumn(0), ra.getColumn(1), ra.getColumn(2)};
    btVector3 axB[3] = {rb.getColumn(0), rb.getColumn(1), rb.getColumn(2)};
    auto apart = [&](const btVector3& axis, btScalar length) {
        btScalar reach = 0;
        for (int i = 0; i < 3; ++i)
            reach += halfA[i] * std::fabs(axA[i].dot(axis)) + halfB[i] * std::fabs(axB[i].dot(axis));
        return std::fabs(t.dot(axis)) > reach + gap * length;
    };
    for (int i = 0; i < 3; ++i)
        if (apart(axA[i], 1) || apart(axB[i], 1)) return true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            btVector3 axis = axA[i].cross(axB[j]);
            btScalar length = axis.length();
            if (length > 1e-3f && apart(axis, length)) return true;
        }
    return false;
}

// Farthest reach of a hull's core along a world direction.
btScalar Reach(const HullShape& hull, const btTransform& pose, const btVector3& dir) {
    btScalar best;
    btVector3 local = dir * pose.getBasis();
    local.maxDot(hull.getUnscaledPoints(), hull.getNumPoints(), best);
    return best + dir.dot(pose.getOrigin());
}

// Whether two convex hulls are proven farther apart than any contact Bullet would keep: by their
// balls, then their boxes, then the line between their centres as a separating axis.
// Every convex hull in this world is a HullShape: it is the only kind BuildMeshShape makes.
bool HullsApart(const btCollisionObject& a, const btCollisionObject& b) {
    const auto& ha = static_cast<const HullShape&>(*a.getCollisionShape());
    const auto& hb = static_cast<const HullShape&>(*b.getCollisionShape());
    const btTransform& pa = a.getWorldTransform();
    const btTransform& pb = b.getWorldTransform();
    btScalar gap = BreakingThreshold(ha, hb) * 1.01f + 1e-4f;
    btVector3 d = pb.getOrigin() - pa.getOrigin();
    btScalar reach = ha.radius + hb.radius + gap;
    btScalar dist2 = d.length2();
    if (dist2 > reach * reach) return true;
    if (BoxesApart(pa, ha.boxCentre, ha.boxHalf, pb, hb.boxCentre, hb.boxHalf, gap)) return true;
    if (dist2 < 1e-12f) return false;
    btVector3 dir = d / std::sqrt(dist2);
    // How far the cores overlap along that line (negative: the gap between them).
    btScalar overlap = Reach(ha, pa, dir) + Reach(hb, pb, -dir);
    return overlap + ha.getMargin() + hb.getMargin() + gap < 0;
}

bool ManifoldsEmpty(btCollisionAlgorithm* algorithm) {
    if (!algorithm) return true; // nothing tested yet
    static thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    return true;
}

// Hull against hull, as Bullet's convex-convex algorithm does it for hulls without polyhedral data, but
// warm-started: Bullet's GJK restarts from a fixed axis every step and first runs a second GJK to tell
// whether the pair overlaps, some thirty support searches per pair. A pair whose cores stay apart
// (resting pieces touch through their margins) is solved here by one GJK that starts from the pair's
// last closest direction and usually ends after a few searches; it gives the same closest points. Cores
// that overlap or touch go to Bullet's own GJK and EPA, as before.
class HullPairAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    HullPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                      const btCollisionObjectWrapper* w1)
        : btActivatingCollisionAlgorithm(ci, w0, w1), manifold(ci.m_manifold) {}
    ~HullPairAlgorithm() override {
        if (own && manifold) m_dispatcher->releaseManifold(manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        if (!manifold) {
            manifold = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            own = true;
        }
        result->setPersistentManifold(manifold);
        auto* a = static_cast<const btConvexShape*>(w0->getCollisionShape());
        auto* b = static_cast<const btConvexShape*>(w1->getCollisionShape());
        const btTransform& ta = w0->getWorldTransform();
        const btTransform& tb = w1->getWorldTransform();
        btScalar margins = a->getMargin() + b->getMargin();
        btScalar reach = manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;

        btGjkEpaSolver2::sResults r;
        bool apart = btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r);
        btVector3 between = r.witnesses[0] - r.witnesses[1];
        btScalar core = apart ? between.length() : 0;
        bool done = false;
        // Cores closer than this count as touching: the direction between them is no longer reliable.
        if (apart && core > kCoreGap) {
            guess = between * ta.getBasis();
            btVector3 normal = between / core;
            btScalar distance = core - margins;
            if (distance < reach) result->addContactPoint(normal, r.witnesses[1] + normal * b->getMargin(), distance);
            done = true;
        } else if (!apart && r.status == btGjkEpaSolver2::sResults::Penetrating) {
            done = Penetrate(a, ta, b, tb, result);
        }
        if (!done) {
            btGjkPairDetector::ClosestPointInput input;
            input.m_maximumDistanceSquared = (margins + reach) * (margins + reach);
            input.m_transformA = ta;
            input.m_transformB = tb;
            btVoronoiSimplexSolver simplex;
            btGjkPairDetector gjk(a, b, &simplex, &depthSolver);
            gjk.setMinkowskiA(a);
            gjk.setMinkowskiB(b);
            gjk.getClosestPoints(input, *result, info.m_debugDraw);
        }
        if (own) result->refreshContactPoints();
    }

    // Overlapping cores: EPA on the shapes with their margins, read as Bullet's GJK reads it (the push
    // from A's deepest point to B's surface, turned to point from B's box centre towards A's). False
    // when EPA gives no usable answer.
    bool Penetrate(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                   btManifoldResult* result) {
        btGjkEpaSolver2::sResults r;
        if (!btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r, true)) return false;
        btVector3 push = r.witnesses[1] - r.witnesses[0];
        btScalar depth = push.length();
        if (depth < SIMD_EPSILON) return false;
        btVector3 normal = push / depth;
        btVector3 lo, hi, lo2, hi2;
        a->getAabb(ta, lo, hi);
        b->getAabb(tb, lo2, hi2);
        if (((lo + hi) - (lo2 + hi2)).dot(normal) < 0) normal = -normal;
        guess = normal * ta.getBasis();
        result->addContactPoint(normal, r.witnesses[1], -depth);
        return true;
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1; // the world sweeps fast bodies itself; pairs are never dispatched continuously
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold && own) out.push_back(manifold);
    }

private:
    static constexpr btScalar kCoreGap = 1e-3f;
    static inline btGjkEpaPenetrationDepthSolver depthSolver;
    btPersistentManifold* manifold = nullptr;
    bool own = false;
    btVector3 guess{0, 1, 0}; // last direction from B's closest point to A's, in A's frame
};
// The dispatcher's pool hands out blocks the size of its largest built-in algorithm.
static_assert(sizeof(HullPairAlgorithm) <= sizeof(btConvexConvexAlgorithm));

} // namespace

// Most pairs the broadphase hands over are two pieces whose padded boxes overlap while the pieces
// themselves are well apart; GJK would find nothing for them. A pair without contact points that the
// cheap tests prove apart is skipped; one with points always runs, so that Bullet drops them itself.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE && dispatcher.needsCollision(a, b) &&
        a->getCollisionShape()->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE &&
        b->getCollisionShape()->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE && HullsApart(*a, *b) &&
        ManifoldsEmpty(pair.m_algorithm))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

btCollisionAlgorithm* HullPairCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                   const btCollisionObjectWrapper* w0,
                                                                   const btCollisionObjectWrapper* w1) {
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(HullPairAlgorithm));
    return new (memory) HullPairAlgorithm(ci, w0, w1);
}

} // namespace engine::detail
