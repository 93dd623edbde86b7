// Dust where a big piece lands: only a piece of enough cells coming down hard raises it, sized by
// the piece.
#include "audio/ParticleManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/physics/Rigidbody.h"
#include "game/bombs/LandingDust.h"
#include "tests/game/VoxelStructureFixture.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/VoxelFragment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using engine::Vector3;

// Counts puffs by watching pooled effects: SetUp builds a one-entry particle pool and a ground
// slab that carries LandingDust, and Drop lets a piece fall onto it and records the scale of an
// effect when it starts to play.
class LandingDustTest : public game_test::VoxelStructureFixture {
protected:
    void SetUp() override {
        VoxelStructureFixture::SetUp();
        Prefab("prefabs/LandingDust.json", R"({"name": "LandingDust", "components": [
            {"type": "engine::ParticleSystem", "main": {"playOnAwake": false, "startLifetime": 0.2}}]})");
        auto& particleObject = h.Create("Particles");
        particleObject.SetActive(false); // wakes once its list is set
        particles = &particleObject.AddComponent<ParticleManager>();
        Particle dust;
        dust._name = "LandingDust";
        dust._particleSystem = engine::PrefabRef("prefabs/LandingDust.json");
        dust._minPoolSize = 1;
        dust._maxPoolSize = 4;
        particles->_particles.push_back(std::move(dust));
        particleObject.SetActive(true);

        // The slab is 1 thick and centred at y = -0.5, so its top lies at y = 0 and a drop height
        // is measured from zero.
        landing = &h.Box("Ground", {0, -0.5f, 0}, {200, 1, 200}).AddComponent<LandingDust>();
        landing->minCells = 64;
        landing->minImpactSpeed = 3.0f;
        landing->referenceCells = 512.0f;
    }

    /// Drops a fragment of `cells` cells from `height` (its bottom above the ground) and returns the
    /// scale of every puff that played while it fell and landed.
    std::vector<float> Drop(int cells, float height, float x) {
        auto& piece = h.Create("Fragment");
        piece.transform().SetPosition({x, height + 0.5f, 0});
        piece.AddComponent<engine::BoxCollider>();
        piece.AddComponent<engine::Rigidbody>();
        auto& fragment = piece.AddComponent<Trelvik::VoxelFragment>();
        fragment.fragment.resize(static_cast<std::size_t>(cells));
        std::iota(fragment.fragment.begin(), fragment.fragment.end(), 0);
        std::vector<float> puffs;
        for (int frame = 0; frame < 150; ++frame) {
            h.Step();
            std::vector<engine::ParticleSystem*> playing;
            for (auto* effect : particles->gameObject().GetComponentsInChildren<engine::ParticleSystem>()) {
                if (!effect->IsPlaying()) continue;
                playing.push_back(effect);
                // An effect can play for several frames, so it counts at the frame it goes from
                // not playing to playing. Without this check one landing could be entered once per
                // frame.
                if (std::find(wasPlaying.begin(), wasPlaying.end(), effect) != wasPlaying.end()) continue;
                puffs.push_back(effect->transform().localScale().x);
                EXPECT_NEAR(effect->transform().position().x, x, 0.6f) << "where the piece landed";
            }
            // Kept in a member across calls, so an effect still playing when one drop ends is not
            // taken for a puff of the next.
            wasPlaying = std::move(playing);
        }
        return puffs;
    }

    ParticleManager* particles = nullptr;
    LandingDust* landing = nullptr;
    std::vector<engine::ParticleSystem*> wasPlaying; ///< the effects playing at the last frame
};

TEST_F(LandingDustTest, OnlyABigPieceLandingHardRaisesDustSizedByThePiece) {
    struct Case {
        const char* what;
        int cells;
        float height;
        std::vector<float> puffs;
    };
    // The expected scale is the cube root of cells / referenceCells: 512 / 512 gives 1, 4096 / 512
    // = 8 gives 2, 64 / 512 = 1/8 gives 0.5. A piece of 64 cells passes and one of 63 does not, so
    // minCells is inclusive. A free fall under earth gravity reaches about 9.9 m/s from 5 m but
    // about 2 m/s from 0.2 m, on either side of minImpactSpeed.
    const Case cases[] = {
        {"a reference piece from 5 m", 512, 5.0f, {1.0f}},
        {"eight times the cells: twice the size", 4096, 5.0f, {2.0f}},
        {"just big enough", 64, 5.0f, {0.5f}},
        {"a chip", 63, 5.0f, {}},
        {"a big piece set down softly", 4096, 0.2f, {}},
    };
    float x = -40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> puffs = Drop(c.cells, c.height, x);
        ASSERT_EQ(puffs.size(), c.puffs.size());
        for (std::size_t i = 0; i < puffs.size(); ++i) EXPECT_NEAR(puffs[i], c.puffs[i], 0.01f);
        // Earlier pieces are not removed, so the drops are spread from x = -40 to 40 and each
        // piece meets bare ground.
        x += 20.0f;
    }
}

TEST_F(LandingDustTest, AVoxelObjectsBodyOnItsMeshChildCountsTheObjectsCells) {
    // A detached island (or a structure that turned physical) carries its body on the mesh child.
    Trelvik::VoxelObject& tower = Tower();
    auto* mesh = tower.gameObject().GetComponentInChildren<engine::MeshFilter>();
    // The body must sit on a child for this to prove anything: PieceCells then has to get from the
    // mesh object to the VoxelObject above it and its 6 * 6 * 6 = 216 cells.
    ASSERT_TRUE(mesh && &mesh->gameObject() != &tower.gameObject());
    EXPECT_EQ(LandingDust::PieceCells(mesh->gameObject()), 216);
}

TEST(LandingDustPieces, FragmentsCountTheirCellsOtherBodiesNone) {
    testing_support::EngineHarness h;
    auto& fragment = h.Create("Fragment");
    // All 70 entries are the same index, so the count is the length of the list, not the number of
    // distinct cells.
    fragment.AddComponent<Trelvik::VoxelFragment>().fragment.assign(70, 0);
    EXPECT_EQ(LandingDust::PieceCells(fragment), 70);
    auto& crate = h.Create("Crate");
    crate.AddComponent<engine::Rigidbody>();
    EXPECT_EQ(LandingDust::PieceCells(crate), 0) << "a plain body raises no dust";
}

} // namespace
