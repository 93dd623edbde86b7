#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/jobs/Jobs.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FlatFaceMerge.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// The Bullet shape of each collider: a box, a sphere, a convex hull (convex mesh colliders, and every
// mesh under a dynamic body) or BVHs over a mesh's triangles (its flat faces merged, a tree for each
// axis under a compound, built on workers side by side); and the collider's true bounds.

namespace engine {

using namespace detail;

namespace {

// Outer rounding of convex hulls; the hull is shrunk by the same amount first so that its surface
// stays where the mesh is.
constexpr float kHullMargin = 0.02f;

// A mesh's triangles are paired into flat rectangles in parts of this many (an even number: the
// two triangles of a quad stay in one part), side by side on workers.
constexpr std::size_t kScanPartTriangles = 16384;

// Retired triangle shapes from this many triangles on are freed on a worker.
constexpr std::size_t kReleaseOnWorkerTriangles = 4096;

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

// The tree over `indices` of `unscaled` scaled by `scale` (less repeated triangles when `repeats`
// may be there), or nothing when no triangle is left.
std::optional<TriangleTree> BuildTriangleTree(const std::vector<glm::vec3>& unscaled,
                                              const std::vector<std::uint32_t>& indices, Vector3 scale,
                                              bool repeats = true) {
    std::vector<glm::vec3> positions;
    positions.reserve(unscaled.size());
    for (const glm::vec3& p : unscaled) positions.push_back(p * scale);
    TriangleTree tree;
    if (repeats)
        tree.indices = UniqueTriangles(positions, indices);
    else
        tree.indices.assign(indices.begin(), indices.end());
    if (tree.indices.empty()) return std::nullopt;
    tree.vertices.reserve(positions.size() * 3);
    for (auto& p : positions) tree.vertices.insert(tree.vertices.end(), {p.x, p.y, p.z});
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(tree.indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(tree.indices.data());
    part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(int));
    part.m_numVertices = static_cast<int>(positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(tree.vertices.data());
    part.m_vertexStride = 3 * static_cast<int>(sizeof(btScalar));
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    tree.array = std::make_unique<btTriangleIndexVertexArray>();
    tree.array->addIndexedMesh(part, PHY_INTEGER);
    // The box of the triangles, given: Bullet would find it with six passes over all of them.
    glm::vec3 lo = positions[static_cast<std::size_t>(tree.indices[0])], hi = lo;
    for (int index : tree.indices) {
        lo = glm::min(lo, positions[static_cast<std::size_t>(index)]);
        hi = glm::max(hi, positions[static_cast<std::size_t>(index)]);
    }
    tree.array->setPremadeAabb(ToBt(lo), ToBt(hi));
    // Full-precision tree nodes: a level's collider (tens of thousands of triangles) is built half
    // again as fast as with quantized ones, which a load and every rebuild after a blast wait for;
    // the nodes take 64 bytes a triangle more.
    tree.shape = std::make_unique<btBvhTriangleMeshShape>(tree.array.get(), false);
    return tree;
}

} // namespace

std::size_t TriangleData::TriangleCount() const {
    std::size_t count = 0;
    for (const TriangleTree& tree : trees) count += tree.indices.size() / 3;
    return count;
}

void PhysicsWorld::Impl::RetireShape(ColliderRec& rec) {
    if (rec.shape) retiredShapes.push_back(std::move(rec.shape));
    if (rec.triangles) retiredTriangles.push_back(std::move(rec.triangles));
}

void PhysicsWorld::Impl::ReleaseRetired(bool onWorker) {
    retiredCompounds.clear(); // a compound does not reach into its children as it goes
    std::size_t triangles = 0;
    for (const auto& data : retiredTriangles) triangles += data->TriangleCount();
    if (!onWorker || triangles < kReleaseOnWorkerTriangles) {
        retiredShapes.clear();
        retiredTriangles.clear();
        return;
    }
    // A level's triangle tree is tens of megabytes in many blocks, and giving them back costs the
    // main thread milliseconds: a worker lets them go. Nothing of the world points at them now.
    struct Retired {
        std::vector<std::unique_ptr<TriangleData>> triangles; // declared first: outlives the shapes
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
    };
    auto bag = std::make_shared<Retired>();
    bag->triangles.swap(retiredTriangles);
    bag->shapes.swap(retiredShapes);
    jobs::Schedule(
        [bag](int) {
            bag->shapes.clear();
            bag->triangles.clear();
        },
        1);
}

void PhysicsWorld::Impl::BuildShape(ColliderRec& rec, int slot) {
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

bool PhysicsWorld::Impl::UsesHull(const ColliderRec& rec) {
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

MeshShapeParts detail::BuildMeshShapeParts(const std::vector<glm::vec3>& source,
                                           const std::vector<std::uint32_t>& indices, Vector3 scale,
                                           bool hull, bool mergeFlatFaces) {
    MeshShapeParts parts;
    if (source.empty()) return parts;
    if (!std::all_of(source.begin(), source.end(), [](const glm::vec3& p) { return Finite(p); })) {
        parts.nonFinite = true;
        return parts;
    }
    if (hull) {
        std::vector<glm::vec3> positions(source);
        for (auto& p : positions) p *= scale;
        // Centred on its own box: a body with this hull alone turns about the hull's middle.
        glm::vec3 lo = positions[0], hi = positions[0];
        for (auto& p : positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        glm::vec3 middle = (lo + hi) * 0.5f;
        for (auto& p : positions) p -= middle;
        parts.offset.setOrigin(ToBt(middle));
        btConvexHullComputer computer;
        btScalar shrink = computer.compute(&positions[0].x, static_cast<int>(sizeof(glm::vec3)),
                                           static_cast<int>(positions.size()), kHullMargin, 0.25f);
        if (computer.vertices.size() == 0) return parts;
        auto shape = std::make_unique<HullShape>(&computer.vertices[0].getX(), computer.vertices.size(),
                                                 static_cast<int>(sizeof(btVector3)));
        shape->setMargin(std::max<btScalar>(shrink, 0.004f));
        shape->CacheBounds();
        parts.shape = std::move(shape);
        return parts;
    }
    if (indices.size() < 3) return parts;
    auto data = std::make_unique<TriangleData>();
    if (!mergeFlatFaces) {
        if (auto tree = BuildTriangleTree(source, indices, scale)) data->trees.push_back(std::move(*tree));
    } else {
        // Scanned in parts side by side on workers; then each axis's faces are merged and get a tree
        // of their own, side by side again, and the triangles left as they are get a fourth. The
        // parts are of a fixed size, so the shape does not depend on how many workers there are.
        // Merged before scaling: every corner of the merged faces is one of the mesh's own
        // coordinates, so scaling after gives the numbers scaling first would.
        const std::size_t triangleCount = indices.size() / 3;
        std::vector<FlatFaceScan> scans((triangleCount + kScanPartTriangles - 1) / kScanPartTriangles);
        jobs::ScheduleParallel(
            [&](int part) {
                const std::size_t first = static_cast<std::size_t>(part) * kScanPartTriangles;
                const std::size_t count = std::min(kScanPartTriangles, triangleCount - first);
                scans[static_cast<std::size_t>(part)] = ScanFlatFaces(
                    source, std::span<const std::uint32_t>(indices).subspan(first * 3, count * 3));
            },
            static_cast<int>(scans.size()), 1)
            .Complete();
        std::array<std::optional<TriangleTree>, 4> trees;
        jobs::ScheduleParallel(
            [&](int part) {
                // A plane's merged faces cover each spot once: only the others can repeat.
                FlatFaces faces;
                if (part < 3) {
                    faces = MergeFlatFacesOn(scans, part);
                } else {
                    for (const FlatFaceScan& scan : scans) AppendFlatFaces(faces, scan.others);
                }
                trees[static_cast<std::size_t>(part)] =
                    BuildTriangleTree(faces.positions, faces.indices, scale, part == 3);
            },
            4, 1)
            .Complete();
        for (auto& tree : trees)
            if (tree) data->trees.push_back(std::move(*tree));
    }
    if (data->trees.empty()) return parts;
    if (data->trees.size() == 1) {
        parts.shape = std::move(data->trees[0].shape);
    } else {
        // Few children: the compound tests each of them, it needs no tree of its own.
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(data->trees.size()));
        for (TriangleTree& tree : data->trees)
            compound->addChildShape(btTransform::getIdentity(), tree.shape.get());
        parts.shape = std::move(compound);
    }
    parts.triangles = std::move(data);
    return parts;
}

void PhysicsWorld::Impl::BuildMeshShape(ColliderRec& rec, Vector3 scale) {
    struct Timed { // every way out of the build counts
        double& total;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
        ~Timed() {
            total +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        }
    } timed{meshShapeBuildMs};
    MeshCollider& mc = *rec.meshCollider;
    rec.meshVersion = mc.MeshVersion();
    MeshShapeCook cook = std::move(mc.cook);
    const std::shared_ptr<Mesh>& mesh = mc.sharedMesh();
    if (!mesh || mesh->Vertices().empty()) return;
    const bool hull = UsesHull(rec);
    MeshShapeParts parts;
    bool cooked = false;
    if (cook.IsValid()) {
        const CookedMeshShape& c = *cook.state;
        const bool fits = c.mesh == mesh && c.meshVersion == mesh->Version() && c.hull == hull &&
                          c.mergeFlatFaces == mc.mergesFlatFaces() &&
                          !glm::any(glm::greaterThan(glm::abs(c.scale - scale), Vector3(1e-5f)));
        if (fits) {
            cook.job.Wait(); // at once when the cook has ended, as it should have by now
            if (!cook.job.Failed()) {
                parts = std::move(cook.state->parts);
                cooked = true;
            }
        }
    }
    if (!cooked)
        parts = BuildMeshShapeParts(mesh->Vertices(), mesh->Indices(), scale, hull, mc.mergesFlatFaces());
    if (parts.nonFinite)
        Log::Error("MeshCollider mesh has a vertex that is not a finite number; the collider is left empty",
                   &mc);
    rec.offset = parts.offset;
    rec.shape = std::move(parts.shape);
    rec.triangles = std::move(parts.triangles);
}

bool PhysicsWorld::HasCurrentShape(const Collider& collider) const {
    const auto* rec = impl->RecOf(collider);
    return rec && !rec->shapeDirty && rec->shape;
}

double PhysicsWorld::MeshShapeBuildMs() const {
    return impl->meshShapeBuildMs;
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

} // namespace engine
