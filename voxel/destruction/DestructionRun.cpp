/*
 * Carries one impact on a voxel object from hit to rebuilt mesh. Run is a sequence that looks up
 * the style for the object's destruction type, steps it frame by frame, then switches the object
 * to physics if asked and starts a rebuild. The other functions are steps that turn cells or
 * prepared fragments into loose bodies, and small conversions for them. Overlapping runs share the
 * owner's destructionCount, and the run that ends with it at 1 detaches islands and starts the
 * mesh build for the whole burst.
 */
#include "voxel/destruction/DestructionRun.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Primitives.h"
#include "voxel/VoxelObject.h"
#include "voxel/destruction/IslandDetach.h"
#include "voxel/grid/VoxelData.h"
#include "voxel/fragments/FragmentBuilder.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Trelvik {

// Clamps in double because the largest int has no exact float, and converting a float outside the
// int range is undefined. 7.9 gives 7, -0.5 gives -1, 1e20 gives the largest int and NaN gives 0.
int DestructionRun::SaturatedFloor(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp<double>(std::floor(static_cast<double>(value)),
                                               std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

// As SaturatedFloor, but to the nearest integer; under the default rounding mode halves go to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int DestructionRun::SaturatedRound(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp<double>(std::nearbyint(static_cast<double>(value)),
                                               std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

float DestructionRun::Limit(const VoxelObject& owner, float overrideMax) {
    return overrideMax == -1.0f ? owner.destructionGS->maxVoxelDistance : overrideMax;
}

// Spreads totalMass over the whole grid box, empty cells included: with mass 10 and a 10 x 10 x 10
// grid, one cell weighs 0.01 however few cells are filled.
float DestructionRun::PieceMass(const VoxelObject& owner, int cells) {
    const glm::ivec3 l = owner.length;
    return owner.totalMass / static_cast<float>(l.x * l.y * l.z) * static_cast<float>(cells);
}

// The length of `normal` scales the impulse, since it is not normalised here. A null body is
// skipped.
void DestructionRun::Push(engine::Rigidbody* body, const VoxelObject& owner, glm::vec3 normal) {
    if (body) body->AddForce(normal * owner.destructionGS->collisionForce, engine::ForceMode::Impulse);
}

engine::Transform* DestructionRun::MeshTransform(const VoxelObject& owner) {
    engine::MeshFilter* filter = owner.meshFiler.Get();
    return filter ? &filter->transform() : nullptr;
}

engine::Sequence DestructionRun::Run(VoxelObject& owner, float relativeVel, glm::vec3 point, glm::vec3 normal,
                                     float overrideMax) {
    co_await engine::ProfileAs("destruction run"); // where --stats counts its steps
    owner.destructionCount += 1;

    if (const DestructionStyle* style = DestructionStyle::Find(owner.destructionType)) {
        // A style whose first Resume returns false costs no frame. On ObjectGone the owner must
        // not be touched again, not even to lower its count.
        StyleSteps steps = style->run(owner, Impact{relativeVel, point, normal, overrideMax});
        while (steps.Resume()) co_await engine::NextFrame();
        if (steps.End() == StepEnd::ObjectGone) co_return; // the object went, and its runs with it
    }

    // The ending.
    SwitchToPhysics(owner);
    // With three overlapping runs, the first two to end see 3 and 2 and only count down; the last
    // sees 1 and rebuilds. The count stays up during the wait below, so a run that starts and ends
    // meanwhile sees 2 and leaves its changes to this rebuild.
    if (owner.destructionCount == 1) {
        // Alone: rebuild once for the burst, after the rebuild a run started before has ended.
        if (owner.recalculationI.IsValid()) co_await owner.recalculationI;
        IslandDetach::Detach(owner); // what the burst cut off leaves before the grid is meshed
        owner.recalculationI = owner.StartSequence(owner.CreateVoxelMesh(owner.meshFiler, false));
    }
    owner.destructionCount -= 1;
}

// Spawns one cell as a loose cube at the cell's place in the world. The mesh object must still
// exist, and the grid itself is not changed here.
void DestructionRun::MakeDebrisCube(VoxelObject& owner, int cell, glm::vec4 col, glm::vec3 normal) {
    engine::Transform* mesh = MeshTransform(owner);
    engine::GameObject& cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    cube.transform().SetRotation(engine::Quat::identity);
    cube.transform().SetPosition(
        mesh->TransformPoint(GridIndex::To3D(cell, owner.data->Size.x, owner.data->Size.y)));
    auto& body = cube.AddComponent<engine::Rigidbody>();
    cube.transform().SetLocalScale(glm::vec3(owner.objectScale));
    body.SetMass(PieceMass(owner, 1));
    body.SetDrag(0.0f);
    body.SetAngularDrag(0.05f);
    body.SetInterpolation(owner.interpolation);
    Push(&body, owner, normal);
    if (auto* filter = cube.GetComponent<engine::MeshFilter>())
        if (auto meshCopy = filter->mesh())
            meshCopy->SetColors(
                std::vector<glm::vec4>(static_cast<std::size_t>(meshCopy->VertexCount()), col));
    if (auto* renderer = cube.GetComponent<engine::MeshRenderer>()) renderer->material = owner.material;
    // Hidden until the next mesh is shown, so the cube does not overlap the cell still drawn in
    // the old one.
    if (owner.delayRecalculation) {
        cube.SetActive(false);
        owner.activateOnRecalculation.emplace_back(&cube);
    }
}

void DestructionRun::PlayHitEffect(const VoxelObject& owner, glm::vec3 point, glm::vec3 normal,
                                   glm::vec4 col) {
    engine::GameObject* effect =
        engine::Instantiate(owner.particle, point, engine::Quat::FromToRotation(engine::Vec3::up, normal));
    if (!effect) return; // the template could not be made; Instantiate has said why
    if (auto* particles = effect->GetComponentInChildren<engine::ParticleSystem>()) {
        particles->main.startColor = col;
        // A template that plays on awake has already sent its burst in its own colour: send it again
        // in the voxel's.
        particles->Clear();
        particles->Play();
    }
    engine::Destroy(*effect, 1.0f);
}

// Clears the piece's cells in the grid so that the next mesh leaves them out, then lets the piece
// go. `pushFirst` only decides whether the impulse comes before or after the piece leaves its
// parent.
void DestructionRun::ReleaseFragment(VoxelObject& owner, engine::Transform& fragment, glm::vec3 normal,
                                     bool pushFirst) {
    engine::GameObject& piece = fragment.gameObject();
    if (auto* prepared = piece.GetComponent<VoxelFragment>())
        for (std::int32_t cell : prepared->fragment) owner.DeactivateCell(cell);
    piece.SetActive(true);
    engine::Rigidbody* body = piece.GetComponent<engine::Rigidbody>();
    if (pushFirst) Push(body, owner, normal);
    fragment.SetParent(nullptr, true);
    if (!pushFirst) Push(body, owner, normal);
}

void DestructionRun::ReleaseNearestFragments(VoxelObject& owner, float relativeVel, glm::vec3 point,
                                             glm::vec3 normal, float overrideMax) {
    // The budget counts cells, not pieces. Speed 5 with strength 4.5 gives 22; with pieces of 10
    // cells, `used` goes 10, 20, 30, so three are released and the last may overshoot. A budget of
    // zero or less releases nothing.
    const int budget = SaturatedFloor(relativeVel * owner.destructionGS->collisionStrength);
    // A fragment released here is active afterwards and so never picked twice; `taken` also covers
    // one that stays inactive (under an inactive parent) so the search cannot pick it forever.
    std::vector<bool> taken(owner.fragmentsT.size(), false);
    for (int used = 0; used < budget;) {
        int nearest = -1;
        float nearestDistance = 0.0f;
        for (std::size_t i = 0; i < owner.fragmentsT.size(); ++i) {
            engine::Transform* t = owner.fragmentsT[i].Get();
            if (!t || taken[i] || t->gameObject().activeInHierarchy()) continue;
            const glm::vec3 d = t->position() - point;
            // Squared distance to the piece's origin, not to its closest cell; it is compared with
            // the squared limit below, which saves the root. On a tie the lower index wins.
            const float distance = glm::dot(d, d);
            if (nearest == -1 || distance < nearestDistance) {
                nearest = static_cast<int>(i);
                nearestDistance = distance;
            }
        }
        if (nearest == -1) break;
        const float limit = Limit(owner, overrideMax);
        // The nearest piece is already too far, so the remaining ones are as well.
        if (nearestDistance > limit * limit) break;
        taken[static_cast<std::size_t>(nearest)] = true;
        engine::Transform& fragment = *owner.fragmentsT[static_cast<std::size_t>(nearest)].Get();
        const auto* prepared = fragment.gameObject().GetComponent<VoxelFragment>();
        const int cells = prepared ? static_cast<int>(prepared->fragment.size()) : 0;
        ReleaseFragment(owner, fragment, normal, true);
        used += cells;
    }
}

// Takes effect once per object: activeRb makes later runs return at once. Without a mesh object
// the flag stays unset, so a later run can still make the switch.
void DestructionRun::SwitchToPhysics(VoxelObject& owner) {
    if (owner.activeRb || !owner.destructionGS->physicsOnCollision) return;
    engine::Transform* mesh = MeshTransform(owner);
    if (!mesh) return;
    owner.activeRb = true;
    // Convex before the body is added, so the body does not start out on a concave shape.
    if (auto* collider = mesh->gameObject().GetComponent<engine::MeshCollider>()) collider->SetConvex(true);
    auto& body = mesh->gameObject().AddComponent<engine::Rigidbody>();
    body.SetMass(owner.totalMass);
    body.SetDrag(owner.drag);
    body.SetAngularDrag(owner.angularDrag);
    body.SetConstraints(owner.constraints);
    body.SetInterpolation(owner.interpolation);
    body.SetCollisionDetectionMode(owner.collisionMode);
}

} // namespace Trelvik
