/*
 * Checks what a hit does to a destructible voxel object, from the cells it takes to the mesh shown
 * afterwards. The usual path is Place, then setting fields, Build, AddDestruction and some frames
 * of h.Step, after which the grid, the scene objects, the log or the counters are read. With
 * delayRecalculation off the cells, cubes or fragments can be checked right after AddDestruction;
 * otherwise runs stretch over frames and thrown pieces stay hidden until the rebuild. World needs
 * the mesh filter, so a hit comes after Build or at least one frame. Many tests end by comparing
 * the live job allocations with the fixture's baseline, which holds only once the builds have
 * ended.
 */
#include "engine/core/Scene.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/PrefabRef.h"
#include "tests/voxel/destruction/DestructionFixture.h"
#include "tests/voxel/destruction/NearestVoxelReference.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/MeshBuilderSafe.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

using Trelvik::VoxelObject;
using Type = Trelvik::VoxelObject::DestructionType;

// Finds the pieces a hit leaves in the scene by name and mass, since AddDestruction hands nothing
// back to the tests.
class DestructionRunTest : public testing_support::DestructionFixture {
protected:
    // Walks the active scene's object list and keeps exact name matches. Hidden objects are
    // included, because tests look for pieces that wait inactive. Objects marked by
    // engine::Destroy drop out at once, even before the frame that removes them. The raw pointers
    // own nothing, so fetch them again after a step that may destroy pieces.
    std::vector<engine::GameObject*> Named(const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (auto& object : h.world().ActiveScene().Objects())
            if (object && object->GetName() == name && !object->IsDestroyPending())
                out.push_back(object.get());
        return out;
    }
    /// One object hit for 50 delayed 2-voxel fragments; all must be shown once the runs are over.
    void DelayedFragmentsCase(int loadingTime, VoxelObject::GenerationType rebuild);
    /// Rigid-body masses of the fragment objects, in cells.
    std::vector<int> FragmentSizes(const VoxelObject& vo) {
        // 512 is the cell count of the 8 x 8 x 8 block, so the helper suits that model only. With
        // totalMass 64 a cell weighs 0.125 and a piece of mass 0.25 counts as 2 cells; lround
        // absorbs the float error of the division.
        const float perCell = vo.totalMass / 512.0f;
        std::vector<int> sizes;
        // The search covers the whole scene, not just pieces of `vo`, so a test that places
        // several objects must destroy the earlier pieces first.
        for (auto* piece : Named("Tower Fragment"))
            sizes.push_back(
                static_cast<int>(std::lround(piece->GetComponent<engine::Rigidbody>()->mass() / perCell)));
        return sizes;
    }
};

// Compares the cells taken by a hit with a brute-force reference that empties a copy of the grid
// one nearest cell at a time.
TEST_F(DestructionRunTest, PassiveRemovalTakesTheNearestCellsTiesByIndex) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.delayRecalculation = false;
    Build();
    // Half way between two cells on the block's face: ties everywhere.
    const glm::vec3 gridPoint(3.5f, -1.0f, 4.0f);
    // The clone has its own cells, so emptying the reference leaves the object's grid whole for
    // the real hit.
    Trelvik::VoxelData expected(vo.Data().Size, vo.Data().Blocks.Clone());
    std::vector<int> order;
    // A found cell is switched off before the next scan, which makes the next scan return the next
    // nearest one. Cells (3, 0, 4) and (4, 0, 4) both lie at squared distance 0.25 + 1 = 1.25 from
    // the point, so the result depends on the tie rule from the first pass on.
    for (int n = 0; n < 15; ++n) {
        int v = testing_support::NearestVoxelFullScan(expected, gridPoint, 10.0f);
        ASSERT_NE(v, -1);
        order.push_back(v);
        expected.Blocks[static_cast<std::size_t>(v)].active = false;
    }
    // With delayRecalculation off the run ends inside this call: the grid is compared and
    // DestructionCount is 0 without a frame in between.
    vo.AddDestruction(0.5f, World(vo, gridPoint), {0, 0, 1}); // 0.5 x 30 = 15 voxels
    // Every cell is compared, not just the 15 in `order`, so a cell taken in excess fails as well.
    for (int i = 0; i < vo.Data().Blocks.Length(); ++i)
        EXPECT_EQ(vo.Data().Blocks[static_cast<std::size_t>(i)].active,
                  expected.Blocks[static_cast<std::size_t>(i)].active)
            << "cell " << i;
    const auto& emptied = vo.Data().Blocks[static_cast<std::size_t>(order[0])];
    EXPECT_EQ(emptied.color, glm::vec4(0, 0, 0, 255)) << "a removed voxel is black, alpha 255";
    EXPECT_EQ(vo.ActiveCellCount(), 512 - 15);
    EXPECT_EQ(vo.DestructionCount(), 0);
    // The rebuild started by the hit still owns job buffers; the allocation count can match the
    // baseline only after these frames.
    h.Step(2);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline) << "the rebuild released its buffers";
}

// A one-cell model makes a single hit empty the grid, which has to end in the object's removal and
// not in a mesh build.
TEST_F(DestructionRunTest, RemovingTheLastCellDestroysTheObjectWithoutARebuild) {
    auto& vo = Place(Type::PassiveVoxelRemoval, "models/one.vox");
    vo.debug = true;
    Build();
    // The Ref turns false once the object is destroyed, so it can be tested after the steps, when
    // `vo` itself must no longer be touched.
    engine::Ref<engine::GameObject> object = vo.gameObject();
    // Build has already produced a mesh; clearing the log keeps its message from being taken for
    // one of a rebuild.
    h.log.Clear();
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0});
    h.Step(2);
    EXPECT_FALSE(object) << "nothing left: the object goes";
    EXPECT_FALSE(h.log.Contains(engine::LogLevel::Info, "Finished Building Mesh"));
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Predicts the last cell of a 15-cell hit with the full scan and expects its colour on the spawned
// effect.
TEST_F(DestructionRunTest, TheHitEffectTakesTheLastRemovedColourOrMagentaWhenNothingWasInReach) {
    // The prefab names its component by a type string, so the engine's component types are
    // registered before it is used.
    engine::RegisterEngineComponents();
    assets.Write("prefabs/Hit.json", R"({"name": "Hit", "components": [{"type": "engine::ParticleSystem",
        "main": {"playOnAwake": false}, "emission": {"burstCount": 5}}]})");
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.delayRecalculation = false;
    vo.particle = engine::PrefabRef("prefabs/Hit.json");
    Build();
    Trelvik::VoxelData expected(vo.Data().Size, vo.Data().Blocks.Clone());
    int last = -1;
    // After the loop `last` holds the fifteenth cell, the one whose colour the effect should
    // carry.
    for (int n = 0; n < 15; ++n) {
        last = testing_support::NearestVoxelFullScan(expected, {4, 4, 8}, 10.0f);
        expected.Blocks[static_cast<std::size_t>(last)].active = false;
    }
    // The colour must be read before the hit, because a removed cell is painted black.
    const glm::vec4 lastColour = vo.Data().Blocks[static_cast<std::size_t>(last)].color;
    vo.AddDestruction(0.5f, World(vo, {4, 4, 8}), {0, 0, -1});        // 15 voxels
    // A negative reach lets no cell qualify, so there is no last colour and the effect falls back
    // to magenta (1, 0, 1, 1).
    vo.AddDestruction(0.5f, World(vo, {4, 4, 8}), {0, 0, -1}, -2.0f); // nothing in reach
    auto effects = Named("Hit(Clone)");
    // Fatal on a mismatch, since the lines below index both effects. They count on the scene
    // listing objects in the order of the hits.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]->GetComponent<engine::ParticleSystem>()->main.startColor, lastColour);
    EXPECT_EQ(effects[1]->GetComponent<engine::ParticleSystem>()->main.startColor, glm::vec4(1, 0, 1, 1));
    EXPECT_LT(glm::length(effects[0]->transform().position() - World(vo, {4, 4, 8})), 1e-4f);
    // Only the turned up axis is compared: a spin about the normal would give another quaternion
    // but an equally good effect.
    EXPECT_LT(glm::length(effects[0]->transform().rotation() * glm::vec3(0, 1, 0) - glm::vec3(0, 0, -1)),
              1e-4f)
        << "up turned onto the normal";
    h.StepSeconds(1.1f);
    EXPECT_TRUE(Named("Hit(Clone)").empty()) << "gone a second later";
}

// Follows the cubes from the hit, where they wait hidden, to the frame in which they show and fly.
TEST_F(DestructionRunTest, ActiveRemovalThrowsColouredCubesThatShowWithTheRebuiltMesh) {
    auto& vo = Place(Type::ActiveVoxelRemoval);
    vo.objectScale = 0.5f;
    vo.totalMass = 64.0f;
    Build();
    const glm::vec3 gridPoint(0, 0, 0);
    // The first cube should take the colour of the nearest cell, so that colour is saved while the
    // cell is still filled.
    const int first = testing_support::NearestVoxelFullScan(vo.Data(), gridPoint, 10.0f);
    const glm::vec4 colour = vo.Data().Blocks[static_cast<std::size_t>(first)].color;
    vo.destructionGS->collisionStrength = 15.0f;
    // 0.4 x 15 = 6 cubes. Recalculation stays delayed here, which is why the cubes start inactive.
    vo.AddDestruction(0.4f, World(vo, gridPoint), {0, 0, 1}); // 6 voxels
    auto cubes = Named("Cube");
    ASSERT_EQ(cubes.size(), 6u);
    for (auto* cube : cubes) EXPECT_FALSE(cube->activeSelf()) << "hidden until the mesh is rebuilt";
    engine::GameObject& cube = *cubes.front();
    // One cube weighs one cell's share of the whole: 64 / 512 = 0.125.
    EXPECT_NEAR(cube.GetComponent<engine::Rigidbody>()->mass(), 64.0f / 512.0f, 1e-6f);
    EXPECT_EQ(cube.transform().localScale(), glm::vec3(0.5f));
    EXPECT_LT(glm::length(cube.transform().position() - World(vo, gridPoint)), 1e-4f);
    auto mesh = cube.GetComponent<engine::MeshFilter>()->sharedMesh;
    ASSERT_TRUE(mesh);
    for (const auto& c : mesh->Colors()) EXPECT_EQ(c, colour);
    EXPECT_EQ(cube.GetComponent<engine::MeshRenderer>()->material, vo.material);
    // Start heights along z are kept because the hit's direction is +z: a cube that lost its
    // impulse while inactive would not move that way.
    std::vector<float> startZ;
    for (auto* c : cubes) startZ.push_back(c->transform().position().z);
    h.Step(4);
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        EXPECT_TRUE(cubes[i]->activeSelf());
        EXPECT_GT(cubes[i]->transform().position().z, startZ[i] + 0.01f) << "the impulse outlived the hiding";
    }
    EXPECT_EQ(vo.DestructionCount(), 0);
}

// Each fragment costs its size plus one from a budget of strength x collisionStrength. 5 x 6 = 30
// pays for ten pieces at 3 each, and 10 x 3 = 30 for five at 6. 7 x 3 = 21 pays for four pieces at
// 5, and the 1 left over still starts a fifth.
TEST_F(DestructionRunTest, FragmentationSpendsSizePlusOnePerFragment) {
    struct Case {
        bool relative;
        float strength;
        float collisionStrength;
        int fragments;
        int size;
    };
    // 5 x 0.5 = 2.5 gives 2; 7 x 0.5 = 3.5 gives 4; 10 x 0.5 = 5 with a budget of 30 gives 5 of 5.
    const Case cases[] = {{true, 5.0f, 6.0f, 10, 2}, {true, 7.0f, 3.0f, 5, 4}, {true, 10.0f, 3.0f, 5, 5}};
    // The sizes follow half-to-even rounding, hence 2 for 2.5 but 4 for 3.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        auto& vo = Place(Type::FragmentationRemoval);
        vo.delayRecalculation = false;
        vo.isResetable = true;
        vo.relativeSize = c.relative;
        vo.destructionGS->collisionStrength = c.collisionStrength;
        Build();
        // Reach 20 spans the whole block, so the budget alone limits the number of fragments.
        vo.AddDestruction(c.strength, World(vo, {4, 4, 8}), {0, 1, 0}, 20.0f);
        auto sizes = FragmentSizes(vo);
        // The parentheses build a vector of `fragments` equal entries: both the number of pieces
        // and the size of each one must match.
        EXPECT_EQ(sizes, std::vector<int>(static_cast<std::size_t>(c.fragments), c.size));
        EXPECT_EQ(ActiveCells(vo), 512 - c.fragments * c.size);
        for (auto* piece : Named("Tower Fragment")) {
            auto* built = piece->GetComponent<Trelvik::VoxelStruct>();
            ASSERT_TRUE(built) << "resetable: the piece records its origin";
            EXPECT_EQ(built->voxOrigin.Get(), &vo);
            EXPECT_EQ(piece->transform().rotation(), engine::Quat::identity);
        }
        h.Step(2);
        // Object and pieces go before the next case, whose FragmentSizes would otherwise count
        // them too; the step carries the destruction out.
        engine::Destroy(vo.gameObject());
        for (auto* piece : Named("Tower Fragment")) engine::Destroy(*piece);
        h.Step(1);
    }
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Without relativeSize the sizes are random. The fixture seeds the generator, so the draw repeats
// from run to run.
TEST_F(DestructionRunTest, RandomFragmentSizesStayBelowTheMaximum) {
    auto& vo = Place(Type::FragmentationRemoval);
    vo.delayRecalculation = false;
    Build();
    vo.AddDestruction(8.0f, World(vo, {4, 4, 8}), {0, 1, 0}, 20.0f); // budget 240
    auto sizes = FragmentSizes(vo);
    // The dearest piece has 9 cells and costs 10, so a budget of 240 is good for at least 24
    // pieces if none is cut short. The check also keeps `seen` from being empty where rbegin is
    // read.
    ASSERT_GT(sizes.size(), 10u);
    std::map<int, int> seen;
    for (int s : sizes) ++seen[s];
    EXPECT_LE(seen.rbegin()->first, 9) << "sizes are drawn in [2, 10)";
    EXPECT_EQ(seen.count(10), 0u);
}

// Runs the same delayed hit under three rebuild settings, each starting from a scene cleared of
// the last one.
TEST_F(DestructionRunTest, DelayedFragmentsAppearWithTheRebuiltMesh) {
    // Also when the rebuild does not wait (loadingTime 0) or builds nothing (a type without a
    // builder): the last pieces are shown before their own build ends, and stay shown.
    struct Case {
        int loadingTime;
        VoxelObject::GenerationType rebuild;
    };
    for (Case c : {Case{1, VoxelObject::GenerationType::Safe}, Case{0, VoxelObject::GenerationType::Safe},
                   Case{1, static_cast<VoxelObject::GenerationType>(9)}}) {
        SCOPED_TRACE("loadingTime " + std::to_string(c.loadingTime) + ", generationType " +
                     std::to_string(int(c.rebuild)));
        // The pieces are counted by name over the whole scene, so leftovers would spoil the count
        // of 50. On the first pass both loops find nothing.
        for (auto* piece : Named("Tower Fragment")) engine::Destroy(*piece);
        for (auto* tower : Named("Tower")) engine::Destroy(*tower);
        h.Step(1);
        DelayedFragmentsCase(c.loadingTime, c.rebuild);
    }
}

// Samples the run at three moments: one piece after the first frame, that piece still hidden a
// frame later, and all of them shown after the end. A failed ASSERT leaves only this function, so
// the caller still goes on to its next case.
void DestructionRunTest::DelayedFragmentsCase(int loadingTime, VoxelObject::GenerationType rebuild) {
    auto& vo = Place(Type::FragmentationRemoval);
    vo.relativeSize = true;
    vo.loadingTime = loadingTime;
    vo.generationType = rebuild;
    Build();
    // Strength 5 gives size 2 at a cost of 3, and the budget is 5 x 30 = 150, hence 50 fragments.
    // At one per frame the run needs some 50 frames, well under the cap of 200 below.
    vo.AddDestruction(5.0f, World(vo, {4, 4, 8}), {0, 1, 0}); // 2-voxel fragments, one per frame
    h.Step(1);
    auto early = Named("Tower Fragment");
    ASSERT_EQ(early.size(), 1u);
    h.Step(1);
    EXPECT_FALSE(early.front()->activeSelf()) << "meshed and waiting for the owner's rebuild";
    ASSERT_TRUE(h.StepUntil([&] { return vo.DestructionCount() == 0; }, 200));
    // The run count reaches 0 before the last pieces' own meshes are surely finished; these frames
    // let them end before visibility and allocations are checked.
    h.Step(3);
    auto all = Named("Tower Fragment");
    EXPECT_EQ(all.size(), 50u) << "budget 150 in steps of 3";
    for (auto* piece : all) EXPECT_TRUE(piece->activeSelf());
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

/// Prepared fragments made by hand: one cell each, in a row along x, under a hidden parent.
class PreparedFragmentTest : public DestructionRunTest {
protected:
    // Call it after Build, since it needs the object's grid size and mesh transform, and with at
    // most 8 pieces on the 8-wide block. Piece i owns cell (i, 0, 0) and stands at its world
    // position, so its distance from a hit at (x, 0, 0) is simply |i - x| cells.
    std::vector<engine::Ref<engine::Transform>> MakeFragments(VoxelObject& vo, int count) {
        auto& parent = h.Create("Fragments");
        std::vector<engine::Ref<engine::Transform>> out;
        for (int i = 0; i < count; ++i) {
            auto& piece = h.Create("Fragment " + std::to_string(i));
            piece.transform().SetParent(&parent.transform(), false);
            piece.transform().SetPosition(World(vo, {static_cast<float>(i), 0, 0}));
            piece.AddComponent<engine::Rigidbody>();
            auto& prepared = piece.AddComponent<Trelvik::VoxelFragment>();
            // The list holds 1D grid indices. Along this row the index equals i, which lets the
            // tests look up a piece's cell as Blocks[i].
            prepared.fragment = {Trelvik::GridIndex::To1D(glm::ivec3(i, 0, 0), vo.Data().Size)};
            // Pieces start hidden, so the tests can read activeSelf as "this fragment was
            // released".
            piece.SetActive(false);
            out.emplace_back(&piece.transform());
        }
        // Replaces whatever fragments the object had, so the selection works on these pieces
        // alone.
        vo.SetFragments(out, &parent.transform());
        return out;
    }
};

// Moves one ranked fragment away between the start of the job and the use of its result.
TEST_F(PreparedFragmentTest, JobRankingSkipsWhatMovedOutOfReachAndReleasesTheRest) {
    auto& vo = Place(Type::PreCalculatedFragments);
    Build();
    auto fragments = MakeFragments(vo, 6);
    fragments.push_back(nullptr); // an empty slot is skipped
    vo.SetFragments(fragments, fragments[0]->parent());
    const glm::vec4 colourBefore = vo.Data().Blocks[0].color;
    // 0.5 x 30 / 3.5 = 4 fragments: 0, 1, 2, 3 nearest to cell 0.
    vo.AddDestruction(0.5f, World(vo, {0, 0, 0}), {0, 1, 0}, 5.0f);
    // The ranking is still under way after the call, and that gap is what the next line uses.
    EXPECT_TRUE(vo.HasFragmentBuilder());
    // The ranking has seen fragment 1 at distance 1; now it is 40 cells off against a reach of 5.
    // It can be skipped only if the distance is measured again at release time.
    fragments[1]->SetPosition(World(vo, {40, 0, 0})); // moves away while the job runs
    h.Step(1);
    EXPECT_FALSE(vo.HasFragmentBuilder());
    for (int i : {0, 2, 3}) {
        EXPECT_TRUE(fragments[static_cast<std::size_t>(i)]->gameObject().activeSelf()) << i;
        EXPECT_EQ(fragments[static_cast<std::size_t>(i)]->parent(), nullptr) << "detached";
        EXPECT_FALSE(vo.Data().Blocks[static_cast<std::size_t>(i)].active) << "its cells are cleared";
    }
    EXPECT_FALSE(fragments[1]->gameObject().activeSelf()) << "out of reach: skipped, not a stop";
    // Fragment 4 is at distance 4, inside the reach of 5, so the count of 4 keeps it out. The
    // skipped fragment 1 is not made up for by the next in rank.
    EXPECT_FALSE(fragments[4]->gameObject().activeSelf());
    EXPECT_EQ(vo.Data().Blocks[0].color, colourBefore) << "a released fragment keeps its cells' colours";
    h.Step(3);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Two hits in one frame compete for the one fragment builder, and the second has to wait its turn
// without being lost.
TEST_F(PreparedFragmentTest, SecondJobRunWaitsForTheBuilderSlot) {
    auto& vo = Place(Type::PreCalculatedFragments);
    Build();
    auto fragments = MakeFragments(vo, 8);
    // 1 x 3.5 / 3.5 = 1, so each hit releases the one fragment nearest to it and shows which run
    // has finished.
    vo.destructionGS->collisionStrength = 3.5f;               // 1 fragment per unit of strength
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0}); // takes the slot
    vo.AddDestruction(1.0f, World(vo, {7, 0, 0}), {0, 1, 0}); // waits for it
    EXPECT_EQ(vo.DestructionCount(), 2);
    // In this frame the first run releases its piece and frees the slot, and the second run takes
    // it.
    h.Step(1);
    EXPECT_TRUE(fragments[0]->gameObject().activeSelf());
    EXPECT_FALSE(fragments[7]->gameObject().activeSelf()) << "its own job runs for a frame";
    EXPECT_TRUE(vo.HasFragmentBuilder());
    h.Step(1);
    EXPECT_TRUE(fragments[7]->gameObject().activeSelf());
    ASSERT_TRUE(h.StepUntil([&] { return vo.DestructionCount() == 0; }, 20));
    h.Step(2);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Fills the queue for the builder slot until one run has waited too long.
TEST_F(PreparedFragmentTest, AJobRunGivesUpAfterTenFramesOfAnOccupiedSlot) {
    auto& vo = Place(Type::PreCalculatedFragments);
    Build();
    auto fragments = MakeFragments(vo, 8);
    vo.destructionGS->collisionStrength = 3.5f; // 1 fragment per run
    // Twelve runs in one frame hold the slot one frame each, in turn: the eleventh finds it free
    // after its tenth frame of waiting, the twelfth is still waiting then and goes to the ending.
    for (int i = 0; i < 12; ++i) vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0}, 100.0f);
    // The first run holds the slot from the call itself, and each frame passes it on by one: after
    // frame 1 the second has it, after frame 10 the eleventh. The twelfth has given up by then,
    // which leaves a DestructionCount of 1.
    h.Step(10);
    EXPECT_TRUE(vo.HasFragmentBuilder()) << "the eleventh run holds the slot";
    EXPECT_EQ(vo.DestructionCount(), 1);
    h.Step(1);
    EXPECT_FALSE(vo.HasFragmentBuilder());
    ASSERT_TRUE(h.StepUntil([&] { return vo.DestructionCount() == 0; }, 20));
    h.Step(2);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// With useJobFragmentation off the choice is made inside AddDestruction, so the pieces are checked
// without stepping a frame.
TEST_F(PreparedFragmentTest, MainThreadSelectionSpendsCellsAndStopsAtTheLimit) {
    auto& vo = Place(Type::PreCalculatedFragments);
    vo.destructionPFS->useJobFragmentation = false;
    vo.delayRecalculation = false;
    Build();
    auto fragments = MakeFragments(vo, 8);
    // The limit counts cells here: 1 x 3 = 3, and each prepared piece uses up one.
    vo.destructionGS->collisionStrength = 3.0f;
    vo.AddDestruction(1.0f, World(vo, {2, 0, 0}), {0, 1, 0}); // 3 cells: 2, then 1 and 3 (1 first)
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fragments[static_cast<std::size_t>(i)]->gameObject().activeSelf(), i >= 1 && i <= 3) << i;
    // The limit is now 10 x 3 = 30 cells, far more than remain, so the reach decides: 0 and 4 are
    // 2 cells away, while 5 is already 3 away.
    vo.AddDestruction(10.0f, World(vo, {2, 0, 0}), {0, 1, 0}, 2.5f); // reach 2.5: only 0 and 4 remain in it
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fragments[static_cast<std::size_t>(i)]->gameObject().activeSelf(), i <= 4) << i;
}

// Runs the same huge hit through the job and the main-thread selection, which must release the
// same set.
TEST_F(PreparedFragmentTest, AHitPastTheIntRangeReleasesWhatAnyBigHitReleases) {
    // 1e8 x 30 / 1.5 is past the int range: the count saturates rather than wrapping to nothing.
    for (bool job : {true, false}) {
        auto& vo = Place(Type::PreCalculatedFragments);
        vo.destructionPFS->useJobFragmentation = job;
        vo.delayRecalculation = false;
        Build();
        auto fragments = MakeFragments(vo, 8);
        // Reach 2.5 around cell 2 covers fragments 0 to 4, so a large count can release those five
        // and no more.
        vo.AddDestruction(1e8f, World(vo, {2, 0, 0}), {0, 1, 0}, 2.5f);
        // The job's selection is applied in a later frame; the main-thread one has been applied
        // already.
        h.Step(2);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(fragments[static_cast<std::size_t>(i)]->gameObject().activeSelf(), i <= 4)
                << (job ? "job" : "main thread") << ", fragment " << i;
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Hits an object with an empty fragment list once by the job path and once by the main-thread
// path; both must end and still lead to a rebuild.
TEST_F(PreparedFragmentTest, AnObjectWithoutFragmentsOnlyGoesThroughTheEnding) {
    auto& vo = Place(Type::PreCalculatedFragments);
    vo.debug = true;
    // Radius 0 cuts the full block into single cells: the count limit leaves it without fragments.
    vo.destructionPFS->fragSphereRadiusMin = 0.0f;
    // The radii are set before Build because the fragments are cut during it.
    vo.destructionPFS->fragSphereRadiusMax = 0.0f;
    Build();
    ASSERT_TRUE(vo.FragmentsT().empty());
    // Drops the first build's message, so the one found at the end comes from the rebuild after
    // the hits.
    h.log.Clear();
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0});
    vo.destructionPFS->useJobFragmentation = false;
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0});
    h.Step(3);
    EXPECT_EQ(vo.DestructionCount(), 0);
    EXPECT_EQ(ActiveCells(vo), 512);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "Finished Building Mesh"));
}

// Overlapping runs share one rebuild: it starts when the last of them ends, so three hits must log
// a single finished mesh.
TEST_F(DestructionRunTest, BurstInOneFrameEndsInOneRebuild) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.debug = true;
    Build();
    h.log.Clear();
    for (int i = 0; i < 3; ++i) vo.AddDestruction(0.5f, World(vo, {static_cast<float>(i), 0, 0}), {0, 1, 0});
    EXPECT_EQ(vo.DestructionCount(), 3) << "the runs overlap";
    h.Step(4);
    EXPECT_EQ(vo.DestructionCount(), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Info, "Finished Building Mesh"), 1);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Blasts the same object four times and compares each rebuilt mesh with one made from scratch.
TEST_F(DestructionRunTest, RebuildsAfterBlastsShowTheMeshOfAFreshBuild) {
    // The rebuilds convert only the cells the runs emptied; the mesh must be the one a build of the
    // whole grid as it stands gives, blast after blast, in every generation type.
    for (auto kind : {VoxelObject::GenerationType::Normal, VoxelObject::GenerationType::Fast,
                      VoxelObject::GenerationType::Safe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto& vo = Place(Type::PassiveVoxelRemoval);
        vo.delayRecalculation = false;
        vo.generationType = kind;
        vo.scheduleParallel = kind == VoxelObject::GenerationType::Fast;
        Build();
        const glm::vec3 points[] = {{0, 0, 7}, {3, 3, 7}, {7, 2, 7}, {4, 4, 6}};
        for (const glm::vec3& point : points) {
            const int before = vo.ActiveCellCount();
            // A rebuild starts from the state the last blast left, so an error in carrying over
            // changed cells would show in a later round.
            vo.AddDestruction(0.5f, World(vo, point), {0, 0, 1});
            EXPECT_LT(vo.ActiveCellCount(), before);
            h.Step(4);
            ASSERT_EQ(vo.DestructionCount(), 0);
            // The reference always uses the Safe builder, whichever type the object uses, and
            // works on a clone of the current grid.
            Trelvik::MeshBuilderSafe fresh;
            fresh.StartMeshDrawing(Trelvik::VoxelData(vo.Data().Size, vo.Data().Blocks.Clone()),
                                   engine::Allocator::Persistent);
            // The mesh is taken out before Dispose gives the builder's buffers back; without the
            // Dispose the allocation check at the end would fail.
            const auto want = fresh.GetVoxelObject(false);
            fresh.Dispose();
            const auto shown = vo.MeshFiler()->sharedMesh;
            ASSERT_TRUE(want && shown);
            ASSERT_EQ(shown->VertexCount(), want->VertexCount());
            // Builders may emit the same faces in a different order, so the meshes are compared as
            // sorted lists. Each group of 4 vertices becomes one key: the positions of its first
            // and fourth vertex and the red value of the first.
            auto corners = [](const engine::Mesh& mesh) {
                std::vector<std::tuple<float, float, float, float, float, float, float>> quads;
                for (std::size_t q = 0; 4 * q < mesh.Vertices().size(); ++q) {
                    const auto& a = mesh.Vertices()[4 * q];
                    const auto& b = mesh.Vertices()[4 * q + 3];
                    quads.emplace_back(a.x, a.y, a.z, b.x, b.y, b.z, mesh.Colors()[4 * q].r);
                }
                std::sort(quads.begin(), quads.end());
                return quads;
            };
            EXPECT_EQ(corners(*shown), corners(*want));
        }
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Hits twice, because the second hit meets an object that already has its body and must not add
// another.
TEST_F(DestructionRunTest, PhysicsOnCollisionAddsOneBodyOnly) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.destructionGS->physicsOnCollision = true;
    vo.totalMass = 33.0f;
    vo.drag = 0.25f;
    Build();
    // The body and collider sit on the mesh filter's object, not on the voxel object itself.
    engine::GameObject& mesh = vo.MeshFiler()->gameObject();
    EXPECT_FALSE(vo.ActiveRb());
    vo.AddDestruction(0.5f, World(vo, {0, 0, 0}), {0, 1, 0});
    h.Step(3);
    vo.AddDestruction(0.5f, World(vo, {7, 0, 0}), {0, 1, 0});
    h.Step(3);
    EXPECT_TRUE(vo.ActiveRb());
    ASSERT_EQ(mesh.GetComponents<engine::Rigidbody>().size(), 1u);
    EXPECT_FLOAT_EQ(mesh.GetComponent<engine::Rigidbody>()->mass(), 33.0f);
    EXPECT_FLOAT_EQ(mesh.GetComponent<engine::Rigidbody>()->drag(), 0.25f);
    EXPECT_TRUE(mesh.GetComponent<engine::MeshCollider>()->convex());
}

// Compares what is left after a strength of 100 and after 1e8, with the same reach. 1e8 x 30 = 3e9
// exceeds the int maximum of 2147483647, while 100 x 30 = 3000 is already more than the block's
// 512 cells.
TEST_F(DestructionRunTest, AHitPastTheIntRangeRemovesWhatAnyBigHitRemoves) {
    // Within reach 2.5 a strength of 100 already takes every cell the removal can reach; 1e8 x 30 is
    // past the int range and must take as much (fragments, which grow past the reach, more), not
    // wrap to a negative count that takes nothing.
    struct Case {
        Type type;
        bool relativeSize;
    };
    for (Case c : {Case{Type::PassiveVoxelRemoval, false}, Case{Type::FragmentationRemoval, true}}) {
        std::vector<int> left;
        for (float strength : {100.0f, 1e8f}) {
            auto& vo = Place(c.type);
            vo.relativeSize = c.relativeSize;
            vo.delayRecalculation = false;
            Build();
            vo.AddDestruction(strength, World(vo, {4, 4, 7}), {0, 0, 1}, 2.5f);
            ASSERT_TRUE(h.StepUntil([&] { return vo.DestructionCount() == 0; }, 50));
            left.push_back(vo.ActiveCellCount());
            engine::Destroy(vo.gameObject());
            h.Step(1);
        }
        // Without this check two hits that both removed nothing would pass as equal.
        EXPECT_LT(left[0], 512) << "type " << int(c.type);
        if (c.type == Type::PassiveVoxelRemoval) {
            EXPECT_EQ(left[1], left[0]);
        } else {
            // With relativeSize the stronger hit also grows larger fragments, so it may leave
            // fewer cells but not more.
            EXPECT_LE(left[1], left[0]);
        }
    }
}

// The value 7 matches no destruction type: no cell may go, yet the run must still be counted out.
TEST_F(DestructionRunTest, UnknownTypeOnlyGoesThroughTheEnding) {
    auto& vo = Place(static_cast<Type>(7));
    Build();
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0});
    h.Step(3);
    EXPECT_EQ(ActiveCells(vo), 512);
    EXPECT_EQ(vo.DestructionCount(), 0);
}

// A lone cell is a grid the Normal builder fails on, which forces the fallback to the Safe one.
TEST_F(DestructionRunTest, NormalRebuildOfALoneCellRetriesSafe) {
    auto& vo = Place(Type::PassiveVoxelRemoval, "models/one.vox");
    vo.generationType = VoxelObject::GenerationType::Normal;
    Build();
    // Only the rebuild's messages should count, not those of the first build.
    h.log.Clear();
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0}, -2.0f); // reaches nothing, still rebuilds
    h.Step(4);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "ERROR BUILDING MESH!"));
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning, "rebuilding with the Safe builder"));
    // A single cube has 6 faces of 4 vertices, 24 in all, so the Safe mesh has really arrived.
    EXPECT_EQ(vo.MeshFiler()->sharedMesh->VertexCount(), 24);
    EXPECT_FALSE(h.log.Contains(engine::LogLevel::Error, "the previous mesh stays"));
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Starts a rebuild while the first build is still pending and checks that the damaged block is
// what remains on show, in whatever order the two end.
TEST_F(DestructionRunTest, RebuildStartedWhileTheFirstBuildWaitsGetsItsOwnBuilder) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    vo.loadingTime = 4;
    vo.delayRecalculation = false;
    vo.debug = true;
    // It must exist before the step that schedules the first build, or a free worker could finish
    // that job early.
    testing_support::HeldWorker worker; // the first build surely still waits when the rebuild starts
    h.Step(1); // the first build is under way
    ASSERT_TRUE(vo.HasBuilderRunning());
    vo.AddDestruction(0.5f, World(vo, {4, 4, 8}), {0, 1, 0}); // a crater; ends at once and rebuilds
    EXPECT_EQ(vo.RunningMeshBuilds(), 2);
    // Both builds are now known to be pending, so their jobs may run; the six frames below exceed
    // the loadingTime of 4.
    worker.Release();
    h.Step(6);
    EXPECT_FALSE(h.log.Contains(engine::LogLevel::Error, "failed"));
    // Both builds end; when the rebuild's job beats the first one, the first build's older mesh is
    // dropped instead of shown over the crater.
    const int shown = h.log.Count(engine::LogLevel::Info, "Finished Building Mesh");
    // A finished build is either shown or dropped, and which one depends on thread timing, so only
    // the sum of the two is fixed.
    const int dropped = h.log.Count(engine::LogLevel::Info, "Dropped a mesh build older than the mesh shown");
    EXPECT_EQ(shown + dropped, 2);
    // One quad per face of the whole block: 6 x 64 faces of 4 vertices.
    if (dropped == 0)
        EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "Finished Building Mesh: verts 1536,")) << "the whole block";
    // The last mesh is the damaged block's.
    Trelvik::MeshBuilderSafe reference;
    // Reads the grid after the hit, so the reference mesh includes the crater.
    reference.StartMeshDrawing(vo.Data(), engine::Allocator::Temp);
    auto expected = reference.GetVoxelObject(false);
    reference.Dispose();
    EXPECT_GT(expected->VertexCount(), 1536) << "the crater has more faces than the whole block";
    EXPECT_EQ(vo.MeshFiler()->sharedMesh->VertexCount(), expected->VertexCount());
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Quits with two builds pending and expects their buffers back without another frame.
TEST_F(DestructionRunTest, QuitReleasesTheBuffersOfARebuildInProgress) {
    auto& vo = Place(Type::PassiveVoxelRemoval);
    // A long loadingTime keeps the builds from being finished by the single frame below.
    vo.loadingTime = 50;
    vo.delayRecalculation = false;
    testing_support::HeldWorker worker; // both builds surely still wait at the quit
    h.Step(1);
    vo.AddDestruction(0.5f, World(vo, {0, 0, 0}), {0, 1, 0});
    ASSERT_EQ(vo.RunningMeshBuilds(), 2);
    // Freed before the quit, so that the pending mesh jobs are able to run to their end.
    worker.Release();
    // Called directly, and the count is read right after it: the release must be complete when the
    // call returns.
    vo.OnApplicationQuit();
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Checks the cubes with no frame stepped, so gravity has not yet changed the velocity the impulse
// gave them.
TEST_F(DestructionRunTest, UndelayedCubesLeaveWithTheImpulseAtOnce) {
    auto& vo = Place(Type::ActiveVoxelRemoval);
    vo.delayRecalculation = false;
    vo.totalMass = 60.0f;
    vo.destructionGS->collisionForce = 0.15f;
    Build();
    vo.AddDestruction(0.4f, World(vo, {4, -1, 4}), {0, 0.4f, 1}); // 12 cubes of 60 / 512 each
    auto cubes = Named("Cube");
    ASSERT_EQ(cubes.size(), 12u);
    // Velocity is impulse over mass: 0.15 / (60 / 512) = 1.28, which gives (0, 0.512, 1.28). The
    // direction has length of about 1.08 and is used as passed, without being normalised.
    const glm::vec3 expected = glm::vec3(0, 0.4f, 1) * 0.15f / (60.0f / 512.0f);
    for (auto* cube : cubes) {
        EXPECT_TRUE(cube->activeSelf());
        EXPECT_LT(glm::length(cube->GetComponent<engine::Rigidbody>()->velocity() - expected), 1e-4f);
    }
}

} // namespace
