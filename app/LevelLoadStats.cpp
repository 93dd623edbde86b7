/*
 * Times a level load by taking the clock and the running phase totals when the load starts and
 * subtracting them at the end of the frame in which the last voxel object stands. StartLoad sets
 * pending; EndFrame does nothing without it and clears it whether it reports, gives up or finds no
 * voxel objects, so a load is reported at most once.
 */
#include "app/LevelLoadStats.h"

#include "app/MeshMemoryStats.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshFilter.h"
#include "voxel/VoxelObject.h"

namespace {

double ColliderMs() {
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Current();
    return physics ? physics->MeshShapeBuildMs() : 0.0;
}

} // namespace

void LevelLoadStats::StartLoad() {
    pending = true;
    framesWaited = 0;
    start = Clock::now();
    phasesBefore = Trelvik::LoadPhaseTimes::Totals();
    colliderMsBefore = ColliderMs();
}

void LevelLoadStats::BeginFrame(engine::World&) {
    if (firstFrameSeen) return;
    firstFrameSeen = true; // the scene the run starts in loads from its first frame
    StartLoad();
}

void LevelLoadStats::SceneUnloading(engine::World&, engine::Scene&) {
    // A scene change before the first frame has already started the timing; without this,
    // BeginFrame would start it again and lose the time spent so far.
    firstFrameSeen = true;
    StartLoad();
}

bool LevelLoadStats::Stands(Trelvik::VoxelObject& object) {
    engine::MeshFilter* filter = object.MeshFiler();
    if (!filter || !filter->sharedMesh) return false;
    auto* collider = filter->gameObject().GetComponent<engine::MeshCollider>();
    if (!collider) return true;
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Current();
    // Having a mesh shown is not enough: the collider must point at that same mesh, and physics
    // must have built its shape.
    return collider->sharedMesh() == filter->sharedMesh && physics && physics->HasCurrentShape(*collider);
}

void LevelLoadStats::EndFrame(engine::World& world) {
    if (!pending) return;
    int objects = 0;
    int standing = 0;
    for (engine::Component* component : world.EnabledComponents()) {
        auto* voxels = dynamic_cast<Trelvik::VoxelObject*>(component);
        if (!voxels || !voxels->isActiveAndEnabled()) continue;
        ++objects;
        if (Stands(*voxels)) ++standing;
    }
    // The counter rises only while something is missing. With framesToStand at 600, the first 599
    // such frames return here and the 600th goes on to the give-up message.
    if (standing < objects && ++framesWaited < framesToStand) return; // still loading: next frame
    pending = false;
    if (objects == 0) return; // not a level
    if (standing < objects) {
        std::fprintf(
            out,
            "stats: level load %s: did not stand within %d frames (%d of %d voxel objects without a mesh)\n",
            world.ActiveScene().name().c_str(), framesToStand, objects - standing, objects);
        std::fflush(out);
        return;
    }
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const Trelvik::LoadPhaseTimes phases = Trelvik::LoadPhaseTimes::Totals() - phasesBefore;
    std::fprintf(out, "stats: level load %s: %.1f ms (read %.1f, grid %.1f, mesh %.1f, collider %.1f)\n",
                 world.ActiveScene().name().c_str(), totalMs, phases.readMs, phases.gridMs, phases.meshMs,
                 ColliderMs() - colliderMsBefore);
    PrintMeshMemory(world, out);
    std::fflush(out);
}
