#pragma once
// The gameplay bench with a real voxel structure: the game harness plus an asset folder holding a
// 6-cell block model and a small "Explode" effect prefab, and helpers for a built structure whose
// debug lines report every destruction call it receives.
#include "audio/ParticleManager.h"
#include "engine/assets/Assets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneSerializer.h"
#include "tests/game/GameHarness.h"
#include "tests/support/TestSupport.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace game_test {

using engine::Vector3;

class VoxelStructureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents(); // the effect prefab names engine components
        Pelmaro::VoxWriter writer;
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        for (std::uint8_t z = 0; z < 6; ++z)
            for (std::uint8_t y = 0; y < 6; ++y)
                for (std::uint8_t x = 0; x < 6; ++x) cells.push_back({x, y, z, static_cast<std::uint8_t>(1 + z % 3)});
        writer.PlaceModel(writer.AddModel({6, 6, 6}, std::move(cells)), {0, 0, 0});
        std::filesystem::create_directories(assets.Path() / "models");
        writer.Save(assets.Path() / "models/block.vox");
        assets.Write("prefabs/Explode.json", R"({"name": "Explode", "components": [
            {"type": "engine::ParticleSystem", "main": {"playOnAwake": false, "startLifetime": 0.5}}]})");
        engine::Assets::Mount(assets.Path().string());
        engine::SceneSerializer::ClearCache();
    }
    void TearDown() override {
        engine::Assets::Unmount();
        engine::SceneSerializer::ClearCache();
        ParticleManager::Instance.Reset();
    }

    /// A 6-cell block standing centred on the origin (from -3 to 3 in x and z, 0 to 6 in y), built;
    /// `debug` lines report every destruction call it receives.
    Trelvik::VoxelObject& Tower(float minCollisionMag = 0.35f) {
        auto& go = h.Create("Tower");
        go.transform().SetPosition({-2, 0, 2}); // the model hangs from its first cell's corner
        auto& vo = go.AddComponent<Trelvik::VoxelObject>();
        vo.path = "models/block.vox";
        vo.destructible = true;
        vo.destructionType = Trelvik::VoxelObject::DestructionType::ActiveVoxelRemoval;
        vo.debug = true;
        vo.destructionGS->minCollisionMag = minCollisionMag;
        h.Step(3);
        return vo;
    }
    /// Writes a prefab file into the asset folder.
    void Prefab(const std::string& path, const std::string& json) {
        assets.Write(path, json);
        engine::SceneSerializer::ClearCache();
    }
    /// A weightless dynamic box (so only pushes move it).
    engine::Rigidbody& Crate(const char* name, Vector3 position) {
        auto& go = h.Create(name);
        go.transform().SetPosition(position);
        go.AddComponent<engine::BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
        auto& body = go.AddComponent<engine::Rigidbody>();
        body.SetUseGravity(false);
        return body;
    }
    int DestructionCalls(const char* withOverrideMax) const {
        return h.log.Count(engine::LogLevel::Info, std::string("overrideMax: ") + withOverrideMax);
    }

    GameHarness h;
    testing_support::TempFolder assets;
};

} // namespace game_test
