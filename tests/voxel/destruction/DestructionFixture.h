#pragma once
// A world with physics and a folder of block models written for the test, and helpers to stand a
// destructible voxel object and hit it at a grid cell.
#include "engine/assets/Assets.h"
#include "engine/core/Random.h"
#include "engine/jobs/Jobs.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"
#include "voxel/grid/VoxelData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace testing_support {

/// Keeps the job system's only worker busy until Release (or the end of the scope), so that mesh jobs
/// scheduled meanwhile surely wait: a test can then catch a build "still under way" on any machine.
class HeldWorker {
  public:
    HeldWorker() {
        engine::jobs::SetWorkerLimit(1);
        blocker = engine::jobs::Schedule(
            [this](int) {
                while (!released) std::this_thread::yield();
            },
            1);
    }
    ~HeldWorker() { Release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

    void Release() {
        if (released.exchange(true)) return;
        blocker.Complete();
        engine::jobs::SetWorkerLimit(0);
    }

  private:
    std::atomic<bool> released{false};
    engine::JobHandle blocker;
};

class DestructionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Random::InitState(7);
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        std::filesystem::create_directories(assets.Path() / "models");
        WriteBlock("models/block.vox", {8, 8, 8});
        WriteBlock("models/one.vox", {1, 1, 1});
        engine::Assets::Mount(assets.Path().string());
        baseline = engine::JobAllocations::LiveTotal();
    }
    void TearDown() override { engine::Assets::Unmount(); }

    /// A solid block; the palette colour of cell (x, y, z) is 1 + (x + y + z) % 4.
    void WriteBlock(const std::string& path, glm::ivec3 size) {
        Pelmaro::VoxWriter writer;
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                     static_cast<std::uint8_t>(z),
                                     static_cast<std::uint8_t>(1 + (x + y + z) % 4)});
        writer.PlaceModel(writer.AddModel(size, std::move(cells)), {0, 0, 0});
        writer.Save(assets.Path() / path);
    }

    /// A destructible object of `type` at the origin, unrotated, not yet built (set fields, then Build).
    Trelvik::VoxelObject& Place(Trelvik::VoxelObject::DestructionType type,
                                const std::string& path = "models/block.vox") {
        auto& go = h.Create("Tower");
        auto& vo = go.AddComponent<Trelvik::VoxelObject>();
        vo.path = path;
        vo.destructible = true;
        vo.destructionType = type;
        return vo;
    }
    /// Runs the build and lets the first mesh arrive.
    void Build() { h.Step(3); }

    /// The world position of grid cell `cell` of `vo`'s model.
    static engine::Vector3 World(const Trelvik::VoxelObject& vo, glm::vec3 cell) {
        return vo.MeshFiler()->transform().TransformPoint(cell);
    }
    static int ActiveCells(const Trelvik::VoxelObject& vo) {
        int n = 0;
        for (const auto& cell : vo.Data().Blocks) n += cell.active;
        return n;
    }

    EngineHarness h;
    TempFolder assets;
    long baseline = 0;
};

} // namespace testing_support
