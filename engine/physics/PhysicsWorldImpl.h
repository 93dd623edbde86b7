#pragma once
// Inside the physics service only: what PhysicsWorld keeps behind its pointer to Impl — Bullet's
// world, the records of the registered colliders and bodies, and the contact pairs carried from one
// step to the next. It includes Bullet, so only the .cpp files of engine/physics include it (never a
// public header). The member functions live with their part of the service:
//   PhysicsWorld.cpp          the Bullet world, the frame hooks and the fixed step
//   ShapeBuilding.cpp         collider shapes: box, sphere, mesh BVH, convex hull
//   MeshShapeCook.cpp         mesh shapes cooked on worker jobs
//   ColliderRegistration.cpp  collider records, their own objects, which body a collider rides on
//   BodyRegistration.cpp      body records, the Bullet bodies built from them, forces and sleep
//   TransformSync.cpp         transforms into the simulation before a step or query, and back out
//   ContactEvents.cpp         contacts that began, and OnCollisionEnter / OnTriggerEnter
//   PhysicsQueries.cpp        ray casts and sphere overlaps
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/HullCollision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Mesh;
class MeshCollider;

namespace detail {

// Smallest half extent or radius a shape is built with (metres).
constexpr float kSmallest = 1e-4f;

// Role of a collision object in pair filtering (stored in its user index 2).
enum Role : int { RoleStatic = 0, RoleKinematic = 1, RoleDynamic = 2 };
// What a collision object stands for (user index 3): a static collider's own object, a body, or
// (16 + body slot) the own object of a trigger that rides on that body. User index 1 is the slot of
// the collider or body.
enum Owner : int { OwnerCollider = 0, OwnerBody = 1 };

// The collider a (possibly nested) collision wrapper belongs to: the first shape on the way up
// that carries a collider slot.
int SlotOf(const btCollisionObjectWrapper* wrapper);

// Marks each new contact point with the colliders of its two sides, so that contacts of compound
// bodies can be told apart after the step.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                    const btCollisionObjectWrapper* w1, int, int);

// Decides which object pairs are worth testing at all: something must be moved by physics (a
// dynamic body), or a trigger must meet something that has a rigid body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// One tree of a non-convex mesh collider's triangles with the arrays it reads.
struct TriangleTree {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape; // null once it is the collider's shape itself
};

// The triangles of a non-convex mesh collider, kept alive as long as its shape: one tree (the
// collider's shape), or several built side by side on workers, the children of a compound.
struct TriangleData {
    std::vector<TriangleTree> trees;
    std::size_t TriangleCount() const;
};

// The parts of a mesh collider's shape: built from the mesh alone, touching no world state, so the
// build may run on any thread.
struct MeshShapeParts {
    std::unique_ptr<btCollisionShape> shape; // null: touches nothing
    std::unique_ptr<TriangleData> triangles;
    btTransform offset = btTransform::getIdentity(); // shape centre in the collider's frame
    bool nonFinite = false;                          // a vertex was not a finite number
};

// The shape of `positions` (scaled by `scale`) and `indices`: a hull when `hull` is set, else the
// exact triangles in a bounding volume tree; with `mergeFlatFaces`, their flat rectangles merged
// first (the same surface in fewer triangles), each axis's in a tree of its own under a compound,
// the parts built on worker jobs it waits for. Logs nothing (a worker may run it).
MeshShapeParts BuildMeshShapeParts(const std::vector<glm::vec3>& positions,
                                   const std::vector<std::uint32_t>& indices, Vector3 scale, bool hull,
                                   bool mergeFlatFaces);

// One cook of a mesh shape. The inputs are set on the main thread before the job starts; the job
// alone writes the parts, which the main thread reads once the job has ended.
struct CookedMeshShape {
    // Counts this record in MeshShapeCook::LiveCount(). Declared first, so it is destroyed last:
    // a cook stops counting only after its parts and its hold on the mesh are gone, and whoever
    // sees the count back down may take the mesh (and its memory) as free.
    struct LiveToken {
        LiveToken();
        ~LiveToken();
        LiveToken(const LiveToken&) = delete;
        LiveToken& operator=(const LiveToken&) = delete;
    } live;
    std::shared_ptr<const Mesh> mesh;
    std::uint64_t meshVersion = 0;
    Vector3 scale{1.0f};
    bool hull = false;
    bool mergeFlatFaces = true;
    std::atomic<bool> abandoned{false}; // nobody waits for the result: a job not begun skips it
    MeshShapeParts parts;

    CookedMeshShape() = default;
    CookedMeshShape(const CookedMeshShape&) = delete;
    CookedMeshShape& operator=(const CookedMeshShape&) = delete;
};

} // namespace detail

struct PhysicsWorld::Impl {
    struct ColliderRec {
        Collider* collider = nullptr;
        MeshCollider* meshCollider = nullptr;
        std::int64_t pairId = 0;                 // fresh per registration: re-enabling starts new contacts
        std::unique_ptr<btCollisionShape> shape; // null: touches nothing
        std::unique_ptr<detail::TriangleData> triangles;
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

    struct Event {
        Ref<Collider> a, b;
        Ref<Rigidbody> bodyA, bodyB;
        bool trigger = false;
        Vector3 relativeVelocity{0.0f};   // A relative to B
        std::vector<ContactPoint> points; // seen from A
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    detail::PairFilter filter;
    detail::HullPairCreateFunc hullPairs;
    btEmptyShape emptyShape;

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<int> freeColliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<int> freeBodies;
    std::int64_t nextPairId = 1;
    bool structureDirty = false;

    // Shapes and triangle data that a compound may still point at until the next rebuild.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<detail::TriangleData>> retiredTriangles;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;
    // Boxes where something vanished or changed: bodies resting there are woken.
    std::vector<std::pair<btVector3, btVector3>> wakeBoxes;

    // Pairs in contact after the last step, sorted. These and the runs are kept between steps and only
    // cleared, so that a step whose contacts merely go on (a resting or sleeping pile) allocates nothing.
    std::vector<PairKey> touching, nextTouching;
    std::vector<PairRun> pairRuns;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    double accumulator = 0.0;

    Impl();
    ~Impl();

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

    // ---- shapes (ShapeBuilding.cpp) -------------------------------------------------------------
    void RetireShape(ColliderRec& rec);
    void BuildShape(ColliderRec& rec, int slot);
    bool UsesHull(const ColliderRec& rec);
    void BuildMeshShape(ColliderRec& rec, Vector3 scale);
    // Frees the retired shapes once nothing points at them any more (the end of a sync); big ones on
    // a worker unless `onWorker` is false.
    void ReleaseRetired(bool onWorker = true);

    // ---- collider placement (ColliderRegistration.cpp) ------------------------------------------
    int ResolveBody(const Collider& c) const;
    bool NeedsOwnObject(const ColliderRec& rec) const { return rec.body < 0 || rec.collider->isTrigger(); }
    btTransform ColliderWorldPose(const ColliderRec& rec) const;
    void RemoveOwnObject(ColliderRec& rec);
    void RefreshOwnObject(ColliderRec& rec, int slot);
    double meshShapeBuildMs = 0.0; ///< time in BuildMeshShape, summed
    void Attach(int slot, int bodySlot);
    btTransform PoseInBody(const ColliderRec& rec) const;

    // ---- bodies (BodyRegistration.cpp) ----------------------------------------------------------
    void ApplySettings(BodyRec& b);
    void BuildBody(BodyRec& b, int slot);
    BodyRec* Built(const Rigidbody& rb);

    // ---- sync (TransformSync.cpp) ---------------------------------------------------------------
    void SettleColliders();
    // Applies pending changes; retired shapes are then freed as ReleaseRetired(freeBigShapesOnWorker).
    void Sync(bool freeBigShapesOnWorker = true);
    void NoteWake(const btCollisionObject& object);
    void WakeAround();
    void WriteBack();

    // ---- step (PhysicsWorld.cpp) ----------------------------------------------------------------
    void Step(float dt);

    // ---- contacts (ContactEvents.cpp) -----------------------------------------------------------
    btVector3 VelocityAt(const ColliderRec& rec, const btVector3& point) const;
    const btCollisionObject* ObjectOf(const ColliderRec& rec) const;
    std::vector<Event> CollectEvents();
    // Calls OnCollisionEnter / OnTriggerEnter on both sides of each event, in order.
    static void DeliverEvents(World& world, std::vector<Event>& events);
};

} // namespace engine
