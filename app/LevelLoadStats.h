#pragma once
// The level load line of `demolition --stats`, printed once at each level entry:
//   "stats: level load Level12: 61.3 ms (read 4.1, grid 23.0, mesh 18.2, collider 12.9)"
// The time runs from the load's start (the scene change, or the first frame for the scene the run
// starts in) to the end of the first frame in which every voxel object of the scene shows its mesh
// and, where it has one, its collider holds the shape of that mesh. The phases are the main
// thread's read and grid time, the first meshes' build time (start to mesh shown, workers included)
// and the collider shape builds of the physics syncs, each summed over the scene's voxel objects.
// A scene without voxel objects is not a level and prints nothing. A level some of whose voxel
// objects never stand (a model that did not load) is given up on after `framesToStand` frames with
//   "stats: level load Broken: did not stand within 600 frames (1 of 3 voxel objects without a mesh)"
// instead of being looked at every frame for the rest of the run.
//
//   if (options.stats) world.AddService(std::make_unique<LevelLoadStats>());
#include "engine/core/World.h"
#include "voxel/LoadPhaseTimes.h"

#include <chrono>
#include <cstdio>

namespace Trelvik {
class VoxelObject;
}

class LevelLoadStats : public engine::WorldService {
public:
    explicit LevelLoadStats(std::FILE* out = stdout, int framesToStand = 600)
        : out(out), framesToStand(framesToStand) {}

    void BeginFrame(engine::World& world) override;
    void SceneUnloading(engine::World& world, engine::Scene& scene) override;
    void EndFrame(engine::World& world) override;

    /// Whether `object` shows a mesh and its collider, if it has one, holds that mesh's shape.
    static bool Stands(Trelvik::VoxelObject& object);

private:
    void StartLoad();

    using Clock = std::chrono::steady_clock;
    std::FILE* out;
    int framesToStand;
    int framesWaited = 0;
    bool pending = false;
    bool firstFrameSeen = false;
    Clock::time_point start;
    Trelvik::LoadPhaseTimes phasesBefore;
    double colliderMsBefore = 0.0;
};
