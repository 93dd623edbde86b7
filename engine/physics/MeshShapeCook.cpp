#include "engine/physics/MeshShapeCook.h"

#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"

// Mesh shapes cooked on worker jobs: the job reads the mesh it was given and builds the shape's
// parts into its own record; nothing of the physics world is touched until the main thread takes
// the parts at a sync (ShapeBuilding.cpp).

namespace engine {

namespace detail {

namespace {
std::atomic<long> liveCooks{0};
}

CookedMeshShape::LiveToken::LiveToken() {
    ++liveCooks;
}

CookedMeshShape::LiveToken::~LiveToken() {
    --liveCooks;
}

} // namespace detail

MeshShapeCook::MeshShapeCook(MeshShapeCook&& other) noexcept
    : state(std::move(other.state)), job(std::move(other.job)) {
    other.state.reset();
    other.job = JobHandle{};
}

MeshShapeCook& MeshShapeCook::operator=(MeshShapeCook&& other) noexcept {
    if (this != &other) {
        Abandon();
        state = std::move(other.state);
        job = std::move(other.job);
        other.state.reset();
        other.job = JobHandle{};
    }
    return *this;
}

MeshShapeCook::~MeshShapeCook() {
    Abandon();
}

void MeshShapeCook::Abandon() noexcept {
    // The job holds the record as well and frees it (shape, triangles, its hold on the mesh) when
    // it ends; it only learns here that its work is no longer wanted.
    if (state) state->abandoned = true;
    state.reset();
    job = JobHandle{};
}

long MeshShapeCook::LiveCount() {
    return detail::liveCooks.load();
}

MeshShapeCook MeshCollider::CookShape(std::shared_ptr<const Mesh> value) const {
    MeshShapeCook cook;
    auto state = std::make_shared<detail::CookedMeshShape>();
    bool hull = convex();
    if (Rigidbody* body = attachedRigidbody(); body && !body->isKinematic()) hull = true;
    state->hull = hull;
    state->mergeFlatFaces = mergesFlatFaces();
    state->scale = transform().lossyScale();
    state->meshVersion = value ? value->Version() : 0;
    state->mesh = std::move(value);
    cook.job = jobs::Schedule(
        [state](int) {
            if (state->abandoned || !state->mesh) return;
            state->parts = detail::BuildMeshShapeParts(state->mesh->Vertices(), state->mesh->Indices(),
                                                       state->scale, state->hull, state->mergeFlatFaces);
        },
        1);
    cook.state = std::move(state);
    return cook;
}

} // namespace engine
