#pragma once
// Inside the physics service only: the narrow phase of convex hulls, the shape nearly every fragment
// is. A HullShape keeps the box and ball around it so that NearCallback can prove most hull pairs
// apart without running GJK; the pairs left go to a warm-started hull-pair algorithm, which
// HullPairCreateFunc makes for the dispatcher. It includes Bullet, so only the .cpp files of
// engine/physics include it (never a public header).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

// A convex hull that also keeps the box and ball around it (margin included, in its own frame), so
// that the near callback can prove two pieces apart without running GJK.
struct HullShape final : btConvexHullShape {
    HullShape(const btScalar* points, int count, int stride) : btConvexHullShape(points, count, stride) {}

    // Call once the margin is final.
    void CacheBounds() {
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        btScalar far2 = 0;
        for (int i = 0; i < getNumPoints(); ++i) {
            const btVector3& p = getUnscaledPoints()[i];
            lo.setMin(p);
            hi.setMax(p);
            far2 = std::max(far2, p.length2());
        }
        btScalar m = getMargin();
        boxCentre = (lo + hi) * 0.5f;
        boxHalf = (hi - lo) * 0.5f + btVector3(m, m, m);
        radius = std::sqrt(far2) + m;
    }

    btVector3 boxCentre{0, 0, 0}, boxHalf{0, 0, 0};
    btScalar radius = 0;
};

// Stands in for Bullet's near callback: hull pairs proven apart that hold no contact points are skipped.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

// Makes the warm-started algorithm for hull–hull and hull–triangle pairs.
struct HullPairCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override;
};

} // namespace engine::detail
