#include "engine/physics/PhysicsWorld.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace engine {

namespace {

PhysicsWorld* currentPhysics = nullptr;

// A contact counts as begun once the surfaces are this close (metres); it ends only when the pair
// has no contact point left at all, so a resting body hovering around zero does not re-fire.
constexpr float kBeginDistance = 0.005f;
// Outer rounding of convex hulls; the hull is shrunk by the same amount first so that its surface
// stays where the mesh is.
constexpr float kHullMargin = 0.02f;
constexpr float kSmallest = 1e-4f;
// Speeds under which a body counts as resting, and how long it must rest before it sleeps.
constexpr float kSleepLinear = 0.4f;
constexpr float kSleepAngular = 0.5f;

// Role of a collision object in pair filtering (stored in its user index 2).
enum Role : int { RoleStatic = 0, RoleKinematic = 1, RoleDynamic = 2 };
// What a collision object stands for (user index 3): a static collider's own object, a body, or
// (16 + body slot) the own object of a trigger that rides on that body. User index 1 is the slot of
// the collider or body.
enum Owner : int { OwnerCollider = 0, OwnerBody = 1 };

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

btTransform PoseOf(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

bool InMask(int layer, int mask) {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
}

// The collider a (possibly nested) collision wrapper belongs to: the first shape on the way up
// that carries a collider slot.
int SlotOf(const btCollisionObjectWrapper* wrapper) {
    for (; wrapper; wrapper = wrapper->m_parent) {
        int slot = wrapper->getCollisionShape()->getUserIndex();
        if (slot >= 0) return slot;
    }
    return -1;
}

// Marks each new contact point with the colliders of its two sides, so that contacts of compound
// bodies can be told apart after the step.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                    const btCollisionObjectWrapper* w1, int, int) {
    cp.m_index0 = SlotOf(w0);
    cp.m_index1 = SlotOf(w1);
    return false;
}

// Decides which object pairs are worth testing at all: something must be moved by physics (a
// dynamic body), or a trigger must meet something that has a rigid body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        int bodyA = a->getUserIndex3() == OwnerBody ? a->getUserIndex() : a->getUserIndex3() - 16;
        int bodyB = b->getUserIndex3() == OwnerBody ? b->getUserIndex() : b->getUserIndex3() - 16;
        if (bodyA >= 0 && bodyA == bodyB) return false; // parts of one body never meet
        bool triggerA = (a->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        bool triggerB = (b->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        int roleA = a->getUserIndex2(), roleB = b->getUserIndex2();
        if (triggerA || triggerB) return roleA != RoleStatic || roleB != RoleStatic;
        return roleA == RoleDynamic || roleB == RoleDynamic;
    }
};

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
            if (distance < reach)
                result->addContactPoint(normal, r.witnesses[1] + normal * b->getMargin(), distance);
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
    bool Penetrate(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                   const btTransform& tb, btManifoldResult* result) {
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

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(HullPairAlgorithm));
            return new (memory) HullPairAlgorithm(ci, w0, w1);
        }
    };

private:
    static constexpr btScalar kCoreGap = 1e-3f;
    static inline btGjkEpaPenetrationDepthSolver depthSolver;
    btPersistentManifold* manifold = nullptr;
    bool own = false;
    btVector3 guess{0, 1, 0}; // last direction from B's closest point to A's, in A's frame
};
// The dispatcher's pool hands out blocks the size of its largest built-in algorithm.
static_assert(sizeof(HullPairAlgorithm) <= sizeof(btConvexConvexAlgorithm));

struct ObjectCollector final : btBroadphaseRayCallback {
    std::vector<const btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct AabbCollector final : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The triangles of a non-convex mesh collider, kept alive as long as its shape.
struct TriangleData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

// The triangles of `indices` less those whose three corners repeat an earlier triangle's, in either
// winding. Bullet's triangles collide on both sides, so a repeat adds no surface, only one more
// narrow-phase test per step for every body near it. A voxel mesh built a cube at a time has two
// such faces wherever two voxels touch; in a hollow tower that is a third of all its triangles.
std::vector<int> UniqueTriangles(const std::vector<glm::vec3>& positions,
                                 const std::vector<std::uint32_t>& indices) {
    using Corners = std::array<glm::vec3, 3>;
    auto less = [](const glm::vec3& a, const glm::vec3& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    };
    // Equal corners must hash alike: +0 and -0 compare equal, so both hash as +0 (corners are finite).
    auto hashOf = [](const Corners& k) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const glm::vec3& c : k)
            for (int axis = 0; axis < 3; ++axis) {
                const float v = c[axis] + 0.0f;
                std::uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
                h ^= h >> 29;
            }
        return h;
    };
    const std::size_t count = indices.size() / 3;
    // Sorted corners of triangle t, or false when an index lies outside the positions.
    auto cornersOf = [&](std::size_t t, Corners& k) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t index = indices[t * 3 + c];
            if (index >= positions.size()) return false;
            k[c] = positions[index];
        }
        std::sort(k.begin(), k.end(), less);
        return true;
    };
    // Open addressing over the triangles met so far, in order: the first of equal ones stays. A slot
    // keeps the triangle and a tag of its hash; corners are compared only when the tags agree.
    struct Slot {
        int triangle = -1;
        std::uint32_t tag = 0;
    };
    std::size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    std::vector<Slot> table(slots);
    std::vector<int> out;
    out.reserve(count * 3);
    Corners k, other;
    for (std::size_t t = 0; t < count; ++t) {
        bool repeat = false;
        if (cornersOf(t, k)) { // others are left as they are
            const std::uint64_t h = hashOf(k);
            const auto tag = static_cast<std::uint32_t>(h >> 32);
            for (std::size_t slot = h & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
                Slot& s = table[slot];
                if (s.triangle < 0) {
                    s = {static_cast<int>(t), tag};
                    break;
                }
                if (s.tag == tag && cornersOf(static_cast<std::size_t>(s.triangle), other) && other == k) {
                    repeat = true;
                    break;
                }
            }
        }
        if (!repeat)
            out.insert(out.end(), {static_cast<int>(indices[t * 3]), static_cast<int>(indices[t * 3 + 1]),
                                   static_cast<int>(indices[t * 3 + 2])});
    }
    return out;
}

// Slab test of the segment origin + dir·t, t in [t0, t1], against a box; narrows [t0, t1].
bool ClipToBox(const btVector3& origin, const btVector3& dir, const btVector3& lo, const btVector3& hi,
               float& t0, float& t1) {
    for (int axis = 0; axis < 3; ++axis) {
        float d = dir[axis];
        if (std::fabs(d) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return false;
            continue;
        }
        float a = (lo[axis] - origin[axis]) / d, b = (hi[axis] - origin[axis]) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

} // namespace

struct PhysicsWorld::Impl {
    struct ColliderRec {
        Collider* collider = nullptr;
        MeshCollider* meshCollider = nullptr;
        std::int64_t pairId = 0;                 // fresh per registration: re-enabling starts new contacts
        std::unique_ptr<btCollisionShape> shape; // null: touches nothing
        std::unique_ptr<TriangleData> triangles;
        btTransform offset = btTransform::getIdentity(); // shape centre in the collider's frame
        Vector3 builtScale{1.0f};
        std::uint64_t meshVersion = 0;
        bool shapeDirty = true;
        int body = -1;                                       // slot of the owning body, -1 when static
        btTransform poseInBody = btTransform::getIdentity(); // collider frame in the body's frame
        std::unique_ptr<btCollisionObject> object;           // own object (static or trigger collider)
        unsigned long long stamp = ~0ull;
    };

    struct BodyRec {
        Rigidbody* rb = nullptr;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<int> colliders;
        btTransform comOffset = btTransform::getIdentity(); // centre of mass in the transform's frame
        bool dirty = true;
        bool kinematicBuilt = false;
        unsigned long long stamp = ~0ull;
        btTransform previous = btTransform::getIdentity(), latest = btTransform::getIdentity();
        btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
        bool lateWritten = false;
    };

    struct PairKey {
        std::int64_t a, b; // a < b
        auto operator<=>(const PairKey&) const = default;
    };
    // Contact points of one collider pair that lie next to each other in one of this step's manifolds
    // (all of a manifold's points, unless a body is a compound of several colliders).
    struct PairRun {
        PairKey key;
        int order = 0;              // place in manifold order, so that sorting by key keeps that order
        int slotA = -1, slotB = -1; // slotA has the smaller pair id
        bool flip = false;          // the manifold's body 0 is side B
        const btPersistentManifold* manifold = nullptr;
        int first = 0, count = 0; // the points first .. first + count - 1 of the manifold
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    HullPairAlgorithm::CreateFunc hullPairs;
    btEmptyShape emptyShape;

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<int> freeColliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<int> freeBodies;
    std::int64_t nextPairId = 1;
    bool structureDirty = false;

    // Shapes and triangle data that a compound may still point at until the next rebuild.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<TriangleData>> retiredTriangles;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;
    // Boxes where something vanished or changed: bodies resting there are woken.
    std::vector<std::pair<btVector3, btVector3>> wakeBoxes;

    // Pairs in contact after the last step, sorted. These and the runs are kept between steps and only
    // cleared, so that a step whose contacts merely go on (a resting or sleeping pile) allocates nothing.
    std::vector<PairKey> touching, nextTouching;
    std::vector<PairRun> pairRuns;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    double accumulator = 0.0;

    Impl() {
        world.setGravity(ToBt(gravity));
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        gContactAddedCallback = &OnContactAdded;
        dispatcher.setNearCallback(&NearCallback);
        dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE,
                                               &hullPairs);
        // Each triangle of a mesh a hull touches is one more such pair (made afresh every step).
        dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE,
                                               &hullPairs);
    }

    ~Impl() {
        for (auto& b : bodies)
            if (b && b->body && b->body->isInWorld()) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c && c->object && c->object->getBroadphaseHandle())
                world.removeCollisionObject(c->object.get());
    }

    ColliderRec* RecOf(const Collider& c) const {
        return c.physicsSlot >= 0 && c.physicsSlot < static_cast<int>(colliders.size())
                   ? colliders[static_cast<std::size_t>(c.physicsSlot)].get()
                   : nullptr;
    }
    BodyRec* RecOf(const Rigidbody& b) const {
        return b.physicsSlot >= 0 && b.physicsSlot < static_cast<int>(bodies.size())
                   ? bodies[static_cast<std::size_t>(b.physicsSlot)].get()
                   : nullptr;
    }
    ColliderRec* ColliderAt(int slot) const {
        return slot >= 0 && slot < static_cast<int>(colliders.size())
                   ? colliders[static_cast<std::size_t>(slot)].get()
                   : nullptr;
    }

    // ---- shapes ----------------------------------------------------------------------------

    void RetireShape(ColliderRec& rec) {
        if (rec.shape) retiredShapes.push_back(std::move(rec.shape));
        if (rec.triangles) retiredTriangles.push_back(std::move(rec.triangles));
    }

    void BuildShape(ColliderRec& rec, int slot) {
        Collider& c = *rec.collider;
        RetireShape(rec);
        rec.shapeDirty = false;
        Vector3 scale = c.transform().lossyScale();
        rec.builtScale = scale;
        Vector3 absScale = glm::abs(scale);
        rec.offset = btTransform::getIdentity();
        if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
            Vector3 half = glm::max(glm::abs(box->size()) * absScale * 0.5f, Vector3(kSmallest));
            auto shape = std::make_unique<btBoxShape>(ToBt(half));
            float minHalf = std::min({half.x, half.y, half.z});
            shape->setMargin(std::min(0.04f, 0.2f * minHalf));
            rec.offset.setOrigin(ToBt(box->center() * scale));
            rec.shape = std::move(shape);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
            float r = std::max(std::fabs(sphere->radius()) * std::max({absScale.x, absScale.y, absScale.z}),
                               kSmallest);
            rec.shape = std::make_unique<btSphereShape>(r);
            rec.offset.setOrigin(ToBt(sphere->center() * scale));
        } else if (rec.meshCollider) {
            BuildMeshShape(rec, scale);
        }
        if (rec.shape) rec.shape->setUserIndex(slot);
    }

    bool UsesHull(const ColliderRec& rec) {
        MeshCollider& mc = *rec.meshCollider;
        if (mc.convex()) return true;
        if (rec.body < 0) return false;
        BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
        if (b.rb->isKinematic()) return false;
        if (!mc.warnedConvex) {
            mc.warnedConvex = true;
            Log::Warning("A non-convex MeshCollider under a non-kinematic Rigidbody is treated as convex",
                         &mc);
        }
        return true;
    }

    void BuildMeshShape(ColliderRec& rec, Vector3 scale) {
        MeshCollider& mc = *rec.meshCollider;
        rec.meshVersion = mc.MeshVersion();
        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> indices;
        mc.CopyMesh(positions, indices);
        if (positions.empty()) return;
        for (auto& p : positions) {
            if (!Finite(p)) {
                Log::Error(
                    "MeshCollider mesh has a vertex that is not a finite number; the collider is left empty",
                    &mc);
                return;
            }
            p *= scale;
        }
        if (UsesHull(rec)) {
            // Centred on its own box: a body with this hull alone turns about the hull's middle.
            glm::vec3 lo = positions[0], hi = positions[0];
            for (auto& p : positions) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            glm::vec3 middle = (lo + hi) * 0.5f;
            for (auto& p : positions) p -= middle;
            rec.offset.setOrigin(ToBt(middle));
            btConvexHullComputer hull;
            btScalar shrink = hull.compute(&positions[0].x, static_cast<int>(sizeof(glm::vec3)),
                                           static_cast<int>(positions.size()), kHullMargin, 0.25f);
            if (hull.vertices.size() == 0) return;
            auto shape = std::make_unique<HullShape>(&hull.vertices[0].getX(), hull.vertices.size(),
                                                     static_cast<int>(sizeof(btVector3)));
            shape->setMargin(std::max<btScalar>(shrink, 0.004f));
            shape->CacheBounds();
            rec.shape = std::move(shape);
            return;
        }
        if (indices.size() < 3) return;
        auto data = std::make_unique<TriangleData>();
        data->vertices.reserve(positions.size() * 3);
        for (auto& p : positions) data->vertices.insert(data->vertices.end(), {p.x, p.y, p.z});
        data->indices = UniqueTriangles(positions, indices);
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(data->indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
        part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(int));
        part.m_numVertices = static_cast<int>(positions.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(data->vertices.data());
        part.m_vertexStride = 3 * static_cast<int>(sizeof(btScalar));
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        data->array = std::make_unique<btTriangleIndexVertexArray>();
        data->array->addIndexedMesh(part, PHY_INTEGER);
        // Full-precision tree nodes: a level's collider (a hundred thousand triangles and more) is
        // built half again as fast as with quantized ones, which a load and every rebuild after a
        // blast wait for; the nodes take 64 bytes a triangle more.
        rec.shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), false);
        rec.triangles = std::move(data);
    }

    // ---- collider placement ------------------------------------------------------------------

    int ResolveBody(const Collider& c) const {
        for (Transform* t = &c.transform(); t; t = t->parent())
            for (auto& comp : t->gameObject().Components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->physicsSlot >= 0)
                    return rb->physicsSlot;
        return -1;
    }

    bool NeedsOwnObject(const ColliderRec& rec) const { return rec.body < 0 || rec.collider->isTrigger(); }

    btTransform ColliderWorldPose(const ColliderRec& rec) const {
        return PoseOf(rec.collider->transform()) * rec.offset;
    }

    void NoteWake(const btCollisionObject& object) {
        btVector3 lo, hi;
        object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
        wakeBoxes.emplace_back(lo, hi);
    }

    void RemoveOwnObject(ColliderRec& rec) {
        if (!rec.object) return;
        if (rec.object->getBroadphaseHandle()) {
            NoteWake(*rec.object);
            world.removeCollisionObject(rec.object.get());
        }
        rec.object.reset();
    }

    // Puts the collider's own object (static or trigger) into the world with its current shape.
    void RefreshOwnObject(ColliderRec& rec, int slot) {
        RemoveOwnObject(rec);
        if (!NeedsOwnObject(rec) || !rec.shape) return;
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(rec.shape.get());
        object->setWorldTransform(ColliderWorldPose(rec));
        object->setUserIndex(slot);
        object->setUserIndex3(rec.body >= 0 ? rec.body + 16 : OwnerCollider);
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (rec.collider->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (rec.body >= 0) {
            BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
            object->setUserIndex2(b.rb->isKinematic() ? RoleKinematic : RoleDynamic);
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            object->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            object->setUserIndex2(RoleStatic);
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            object->forceActivationState(ISLAND_SLEEPING);
        }
        object->setCollisionFlags(flags);
        world.addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter,
                                 btBroadphaseProxy::AllFilter);
        rec.object = std::move(object);
    }

    void Attach(int slot, int bodySlot) {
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

    btTransform PoseInBody(const ColliderRec& rec) const {
        const BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
        return PoseOf(b.rb->transform()).inverse() * ColliderWorldPose(rec);
    }

    // ---- bodies ------------------------------------------------------------------------------

    void ApplySettings(BodyRec& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        float dt = std::max(Time::fixedDeltaTime, 1e-4f);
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
        if (rb.useGravity()) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(ToBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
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

    void BuildBody(BodyRec& b, int slot) {
        Rigidbody& rb = *b.rb;
        // Shapes first: a collider may have changed since it was attached.
        std::vector<int> solid;
        for (int cs : b.colliders) {
            ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
            if (rec.shapeDirty) BuildShape(rec, cs);
            rec.poseInBody = PoseInBody(rec);
            rec.stamp = rec.collider->transform().changeStamp();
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
            btScalar volume = std::max<btScalar>(size.x() * size.y() * size.z(), 1e-9f);
            com += (lo + hi) * 0.5f * volume;
            total += volume;
        }
        if (total > 0) com /= total;
        b.comOffset = btTransform(btQuaternion::getIdentity(), com);

        if (b.compound) retiredCompounds.push_back(std::move(b.compound));
        btCollisionShape* shape = &emptyShape;
        if (solid.size() == 1) {
            // The common fragment: one convex part. The body is that shape itself, framed on it.
            ColliderRec& rec = *colliders[static_cast<std::size_t>(solid[0])];
            b.comOffset = rec.poseInBody;
            shape = rec.shape.get();
        } else if (!solid.empty()) {
            b.compound = std::make_unique<btCompoundShape>(solid.size() > 8);
            for (int cs : solid) {
                ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
                b.compound->addChildShape(b.comOffset.inverse() * rec.poseInBody, rec.shape.get());
            }
            shape = b.compound.get();
        }

        bool kinematic = rb.isKinematic();
        btScalar mass = kinematic ? 0.0f : rb.mass();
        btVector3 inertia(0, 0, 0);
        if (!kinematic) {
            if (shape != &emptyShape)
                shape->calculateLocalInertia(mass, inertia);
            else
                inertia = btVector3(mass, mass, mass) / 6.0f;
        }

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
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0);
        }
        body.setCollisionFlags(flags);
        body.updateInertiaTensor();
        world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        ApplySettings(b);
        body.setLinearVelocity(linear);
        body.setAngularVelocity(angular);
        b.kinematicBuilt = kinematic;
        b.dirty = false;
        b.stamp = rb.transform().changeStamp();
        b.previous = b.latest = PoseOf(rb.transform());
        for (int cs : b.colliders) {
            ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
            if (rec.object) rec.object->setUserIndex2(kinematic ? RoleKinematic : RoleDynamic);
        }
    }

    BodyRec* Built(const Rigidbody& rb) {
        BodyRec* b = RecOf(rb);
        if (b && (b->dirty || !b->body)) {
            SettleColliders();
            if (b->dirty || !b->body) BuildBody(*b, rb.physicsSlot);
        }
        return b;
    }

    // ---- sync --------------------------------------------------------------------------------

    // Brings collider membership and shapes up to date with their transforms and settings.
    void SettleColliders() {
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
                int owner = ResolveBody(c);
                if (owner != rec->body) Attach(slot, owner);
                Vector3 scale = t.lossyScale();
                if (glm::any(glm::greaterThan(glm::abs(scale - rec->builtScale), Vector3(1e-5f))))
                    rec->shapeDirty = true;
            }
            if (rec->meshCollider && rec->meshCollider->MeshVersion() != rec->meshVersion)
                rec->shapeDirty = true;
            if (rec->shapeDirty) {
                if (rec->object) NoteWake(*rec->object);
                BuildShape(*rec, slot);
                if (rec->body >= 0) bodies[static_cast<std::size_t>(rec->body)]->dirty = true;
                RefreshOwnObject(*rec, slot);
                continue;
            }
            bool hasObject = rec->object != nullptr;
            if (NeedsOwnObject(*rec) != hasObject && (rec->shape || hasObject)) {
                RefreshOwnObject(*rec, slot);
                continue;
            }
            if (moved && rec->body >= 0 && !c.isTrigger()) {
                BodyRec& b = *bodies[static_cast<std::size_t>(rec->body)];
                if (!b.dirty && !SamePose(PoseInBody(*rec), rec->poseInBody)) b.dirty = true;
            }
            if (moved && rec->object) {
                if (rec->body < 0) NoteWake(*rec->object);
                rec->object->setWorldTransform(ColliderWorldPose(*rec));
                world.updateSingleAabb(rec->object.get());
            }
        }
    }

    void Sync() {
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
            if (SamePose(pose, b->latest) && !b->kinematicBuilt) continue;
            btTransform com = pose * b->comOffset;
            if (b->kinematicBuilt) {
                // Bullet derives the kinematic velocity from the last pose and this one.
                b->body->setWorldTransform(com);
            } else {
                b->body->setWorldTransform(com);
                b->body->setInterpolationWorldTransform(com);
                b->body->activate(true);
                b->previous = pose;
            }
            b->latest = pose;
            world.updateSingleAabb(b->body.get());
        }
        retiredShapes.clear();
        retiredTriangles.clear();
        retiredCompounds.clear();
        WakeAround();
    }

    void WakeAround() {
        if (wakeBoxes.empty()) return;
        AabbCollector collector;
        for (auto& [lo, hi] : wakeBoxes) {
            btVector3 pad(0.05f, 0.05f, 0.05f);
            broadphase.aabbTest(lo - pad, hi + pad, collector);
        }
        wakeBoxes.clear();
        for (btCollisionObject* object : collector.found)
            if (object->getUserIndex3() == OwnerBody && object->getUserIndex2() == RoleDynamic)
                object->activate(true);
    }

    // ---- step --------------------------------------------------------------------------------

    void Step(float dt) {
        for (auto& b : bodies) {
            if (!b || !b->body) continue;
            b->preLinear = b->body->getLinearVelocity();
            b->preAngular = b->body->getAngularVelocity();
        }
        world.stepSimulation(dt, 0, dt);
        WriteBack();
    }

    void WriteBack() {
        for (auto& b : bodies) {
            if (!b || !b->body || b->kinematicBuilt) continue;
            if (!b->body->isActive()) {
                b->previous = b->latest;
                continue;
            }
            btTransform pose = b->body->getWorldTransform() * b->comOffset.inverse();
            b->previous = b->latest;
            b->latest = pose;
            Transform& t = b->rb->transform();
            t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            b->stamp = t.changeStamp();
            b->lateWritten = false;
            for (int cs : b->colliders) {
                ColliderRec& rec = *colliders[static_cast<std::size_t>(cs)];
                rec.stamp = rec.collider->transform().changeStamp();
                if (rec.object) {
                    rec.object->setWorldTransform(ColliderWorldPose(rec));
                    world.updateSingleAabb(rec.object.get());
                }
            }
        }
    }

    // ---- contacts ----------------------------------------------------------------------------

    struct Event {
        Ref<Collider> a, b;
        Ref<Rigidbody> bodyA, bodyB;
        bool trigger = false;
        Vector3 relativeVelocity{0.0f};   // A relative to B
        std::vector<ContactPoint> points; // seen from A
    };

    btVector3 VelocityAt(const ColliderRec& rec, const btVector3& point) const {
        if (rec.body < 0) return {0, 0, 0};
        const BodyRec& b = *bodies[static_cast<std::size_t>(rec.body)];
        if (!b.body) return {0, 0, 0};
        btVector3 lin = b.kinematicBuilt ? b.body->getLinearVelocity() : b.preLinear;
        btVector3 ang = b.kinematicBuilt ? b.body->getAngularVelocity() : b.preAngular;
        return lin + ang.cross(point - b.body->getCenterOfMassPosition());
    }

    const btCollisionObject* ObjectOf(const ColliderRec& rec) const {
        if (rec.object) return rec.object.get();
        if (rec.body >= 0) return bodies[static_cast<std::size_t>(rec.body)]->body.get();
        return nullptr;
    }

    std::vector<Event> CollectEvents() {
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
                    if (ObjectOf(*r1) != manifold->getBody0()) continue;
                    std::swap(r0, r1);
                }
                if (ObjectOf(*r1) != manifold->getBody1()) continue;
                bool flip = r0->pairId > r1->pairId;
                PairKey key = flip ? PairKey{r1->pairId, r0->pairId} : PairKey{r0->pairId, r1->pairId};
                if (!pairRuns.empty()) {
                    PairRun& last = pairRuns.back();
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
            return x.key != y.key ? x.key < y.key : x.order < y.order;
        });

        std::vector<Event> events;
        nextTouching.clear();
        auto was = touching.begin();
        for (std::size_t first = 0, last = 0; first < pairRuns.size(); first = last) {
            const PairKey key = pairRuns[first].key;
            last = first + 1;
            while (last < pairRuns.size() && pairRuns[last].key == key) ++last;
            while (was != touching.end() && *was < key) ++was;
            if (was != touching.end() && *was == key) {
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
            e.relativeVelocity = FromBt(VelocityAt(a, deepestPoint) - VelocityAt(b, deepestPoint));
            // Seen from A: normals point from B towards A. At most four points, deepest first.
            for (std::size_t r = first; r < last; ++r) {
                const PairRun& run = pairRuns[r];
                for (int p = run.first; p < run.first + run.count && e.points.size() < 4; ++p) {
                    const btManifoldPoint& cp = run.manifold->getContactPoint(p);
                    ContactPoint point;
                    point.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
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
        touching.swap(nextTouching);
        return events;
    }
};

// ---- delivery -------------------------------------------------------------------------------

namespace {

// The objects that hear about a collider's contacts: its own, and its body's when that is another.
std::vector<Ref<Component>> Listeners(Collider& collider, Rigidbody* body) {
    std::vector<Ref<Component>> out;
    auto add = [&](GameObject& go) {
        for (auto& c : go.Components())
            if (!dynamic_cast<Transform*>(c.get())) out.emplace_back(c.get());
    };
    add(collider.gameObject());
    if (body && &body->gameObject() != &collider.gameObject()) add(body->gameObject());
    return out;
}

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

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {
    currentPhysics = this;
    // Components enabled before the service existed register now.
    if (World* world = World::CurrentOrNull()) {
        std::vector<Component*> all = world->AllComponents();
        for (Component* c : all)
            if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->isActiveAndEnabled()) AddBody(*rb);
        for (Component* c : all)
            if (auto* col = dynamic_cast<Collider*>(c); col && col->isActiveAndEnabled()) AddCollider(*col);
    }
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& rec : impl->colliders)
        if (rec) rec->collider->physicsSlot = -1;
    for (auto& rec : impl->bodies)
        if (rec) rec->rb->physicsSlot = -1;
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
    for (auto& b : impl->bodies)
        if (b && b->body && b->rb->useGravity()) {
            b->body->setGravity(ToBt(value));
            b->body->activate(true);
        }
}

void PhysicsWorld::BeginFrame(World&) {
    float scaled = Time::unscaledDeltaTime * std::max(0.0f, Time::timeScale);
    impl->accumulator += std::min(scaled, Time::maximumDeltaTime);
}

void PhysicsWorld::FixedStep(World& world, float dt) {
    impl->accumulator = std::max(0.0, impl->accumulator - dt);
    impl->Sync();
    impl->Step(dt);
    std::vector<Impl::Event> events = impl->CollectEvents();
    for (auto& e : events) {
        if (!e.a || !e.b) continue;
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
        if (!e.a || !e.b) continue;
        Collision forB;
        forB.collider = e.a.Get();
        forB.gameObject = &e.a->gameObject();
        forB.rigidbody = e.bodyA.Get();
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

void PhysicsWorld::LateFrame(World&) {
    float dt = std::max(Time::fixedDeltaTime, 1e-6f);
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
            pose.setOrigin(b->previous.getOrigin().lerp(b->latest.getOrigin(), alpha));
            pose.setRotation(b->previous.getRotation().slerp(b->latest.getRotation(), alpha));
        } else {
            btTransform ahead;
            btTransformUtil::integrateTransform(b->body->getWorldTransform(), b->body->getLinearVelocity(),
                                                b->body->getAngularVelocity(), alpha * dt, ahead);
            pose = ahead * b->comOffset.inverse();
        }
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b->stamp = t.changeStamp();
        b->lateWritten = true;
        for (int cs : b->colliders) {
            auto& rec = *impl->colliders[static_cast<std::size_t>(cs)];
            rec.stamp = rec.collider->transform().changeStamp();
        }
    }
}

void PhysicsWorld::SyncTransforms() {
    impl->Sync();
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask) {
    if (!Finite(ray.origin) || !Finite(ray.direction) || glm::length(ray.direction) < 1e-12f) return false;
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
        float start = std::max(0.0f, t0 - 0.05f), end = std::min(best, t1 + 0.05f);
        if (end <= start) return;
        btVector3 from = origin + dir * start, until = origin + dir * end;
        btCollisionWorld::ClosestRayResultCallback cb(from, until);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), until),
                                        const_cast<btCollisionObject*>(&object), rec.shape.get(), pose, cb);
        if (!cb.hasHit()) return;
        float distance = start + cb.m_closestHitFraction * (end - start);
        if (distance > best || (found && distance == best)) return;
        best = distance;
        found = true;
        result.collider = &c;
        result.distance = distance;
        result.point = FromBt(origin + dir * distance);
        btVector3 n = cb.m_hitNormalWorld;
        if (n.length2() > 0) n.normalize();
        if (n.dot(dir) > 0) n = -n;
        result.normal = FromBt(n);
    };
    std::sort(collector.found.begin(), collector.found.end());
    collector.found.erase(std::unique(collector.found.begin(), collector.found.end()), collector.found.end());
    for (const btCollisionObject* object : collector.found) {
        if (object->getUserIndex3() == OwnerBody) {
            Impl::BodyRec* b = impl->bodies[static_cast<std::size_t>(object->getUserIndex())].get();
            if (!b) continue;
            int child = 0;
            for (int cs : b->colliders) {
                auto& rec = *impl->colliders[static_cast<std::size_t>(cs)];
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
    btSphereShape sphere(std::max(radius, kSmallest));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Collect final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        std::unordered_set<int> slots;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 1e-4f) return 0;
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
    std::sort(out.begin(), out.end(),
              [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return out;
}

int PhysicsWorld::BodyCount() const {
    int n = 0;
    for (auto& b : impl->bodies) n += b ? 1 : 0;
    return n;
}

int PhysicsWorld::AwakeBodyCount() const {
    int n = 0;
    for (auto& b : impl->bodies) n += (b && b->body && b->body->isActive() && !b->kinematicBuilt) ? 1 : 0;
    return n;
}

// ---- registration ---------------------------------------------------------------------------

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
    rec->pairId = impl->nextPairId++;
    impl->colliders[static_cast<std::size_t>(slot)] = std::move(rec);
    collider.physicsSlot = slot;
    impl->Attach(slot, impl->ResolveBody(collider));
    impl->colliders[static_cast<std::size_t>(slot)]->shapeDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    auto* rec = impl->RecOf(collider);
    if (!rec) return;
    int slot = collider.physicsSlot;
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
    rec->shapeDirty = true;
    if (rec->body >= 0) impl->bodies[static_cast<std::size_t>(rec->body)]->dirty = true;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& collider) const {
    auto* rec = impl->RecOf(collider);
    if (!rec || rec->body < 0) return nullptr;
    return impl->bodies[static_cast<std::size_t>(rec->body)]->rb;
}

Bounds PhysicsWorld::ColliderBounds(const Collider& collider) const {
    auto* rec = impl->RecOf(collider);
    if (rec && rec->shapeDirty) {
        // Built early so that a collider added this frame already has its box; the body or the
        // collider's own object takes the new shape at once.
        impl->BuildShape(*rec, collider.physicsSlot);
        if (rec->body >= 0) impl->bodies[static_cast<std::size_t>(rec->body)]->dirty = true;
        impl->RefreshOwnObject(*rec, collider.physicsSlot);
    }
    if (!rec || !rec->shape) return Bounds{collider.transform().position(), Vector3{0.0f}};
    btVector3 lo, hi;
    // Bullet's own boxes are padded; support points give the shape's true extent.
    btTransform pose = impl->ColliderWorldPose(*rec);
    if (rec->shape->isConvex()) {
        auto* convex = static_cast<btConvexShape*>(rec->shape.get());
        for (int axis = 0; axis < 3; ++axis) {
            btVector3 dir(0, 0, 0);
            dir[axis] = 1;
            hi[axis] = pose(convex->localGetSupportingVertex(dir * pose.getBasis()))[axis];
            lo[axis] = pose(convex->localGetSupportingVertex(-dir * pose.getBasis()))[axis];
        }
    } else {
        rec->shape->getAabb(pose, lo, hi);
    }
    return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

void PhysicsWorld::AddBody(Rigidbody& body) {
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
        body.heldVelocity = FromBt(rec->body->getLinearVelocity());
        body.heldAngularVelocity = FromBt(rec->body->getAngularVelocity());
    }
    int slot = body.physicsSlot;
    body.physicsSlot = -1;
    std::vector<int> members = rec->colliders;
    for (int cs : members)
        impl->Attach(cs, impl->ResolveBody(*impl->colliders[static_cast<std::size_t>(cs)]->collider));
    for (int cs : members) {
        auto& c = *impl->colliders[static_cast<std::size_t>(cs)];
        if (c.object && c.body < 0) impl->RefreshOwnObject(c, cs);
    }
    if (rec->body && rec->body->isInWorld()) {
        impl->NoteWake(*rec->body);
        impl->world.removeRigidBody(rec->body.get());
    }
    if (rec->compound) impl->retiredCompounds.push_back(std::move(rec->compound));
    impl->bodies[static_cast<std::size_t>(slot)].reset();
    impl->freeBodies.push_back(slot);
}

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
    if (rec && rec->body && !rec->dirty) impl->ApplySettings(*rec);
}

Vector3 PhysicsWorld::BodyVelocity(const Rigidbody& body, bool angular) const {
    auto* rec = impl->Built(body);
    if (!rec) return Vector3{0.0f};
    return FromBt(angular ? rec->body->getAngularVelocity() : rec->body->getLinearVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& body, Vector3 value, bool angular) {
    auto* rec = impl->Built(body);
    if (!rec || rec->kinematicBuilt) return;
    if (angular)
        rec->body->setAngularVelocity(ToBt(value) * rec->body->getAngularFactor());
    else
        rec->body->setLinearVelocity(ToBt(value) * rec->body->getLinearFactor());
    if (glm::length(value) > 0.0f) rec->body->activate(true);
}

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
            b.applyCentralForce(v * body.mass());
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(v);
            break;
        case ForceMode::VelocityChange:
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
        rec->body->setLinearVelocity(btVector3(0, 0, 0));
        rec->body->setAngularVelocity(btVector3(0, 0, 0));
        rec->body->setActivationState(ISLAND_SLEEPING);
    } else {
        rec->body->activate(true);
    }
}

bool PhysicsWorld::BodySleeping(const Rigidbody& body) const {
    auto* rec = impl->Built(body);
    return rec && !rec->kinematicBuilt && !rec->body->isActive();
}

} // namespace engine
