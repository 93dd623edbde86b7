// A level restart on a damaged structure: the grid as loaded comes back and is rebuilt, destruction in
// progress ends (its jobs freed), and the object's own fragments come back (prepared) or go (grown);
// an object that was not made resetable is left alone with a warning.
#include "engine/core/Scene.h"
#include "engine/jobs/Jobs.h"
#include "engine/physics/Rigidbody.h"
#include "tests/voxel/destruction/DestructionFixture.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/fragments/VoxelStruct.h"

#include <atomic>
#include <thread>

namespace {

using Trelvik::VoxelObject;
using Type = Trelvik::VoxelObject::DestructionType;

// Adds what the reset tests share: objects marked resetable before they are built, a search for
// live objects by name, and a cell-by-cell comparison with a copy of the grid taken earlier.
class ModelResetTest : public testing_support::DestructionFixture {
protected:
    // The flag has to be set before Build(), because the saved grid is made along with the object;
    // set later, a reset finds nothing to return to, as the last test shows. The name matters too:
    // grown fragments are looked up as the object's name followed by " Fragment".
    VoxelObject& PlaceResetable(Type type, const std::string& name = "Tower") {
        auto& vo = Place(type);
        vo.gameObject().SetName(name);
        vo.isResetable = true;
        return vo;
    }
    // Hidden objects are found as well, since only empty slots and objects already marked for
    // destruction are skipped. The test with waiting fragments relies on that.
    std::vector<engine::GameObject*> Named(const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (auto& object : h.world().ActiveScene().Objects())
            if (object && object->GetName() == name && !object->IsDestroyPending())
                out.push_back(object.get());
        return out;
    }
    /// Whether the working grid holds exactly the cells of the saved one (and they are separate arrays).
    static void ExpectLoaded(const VoxelObject& vo, const Trelvik::VoxelData& loaded) {
        // A different length ends the check here, because the loop below indexes both arrays by
        // the loaded length. The ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(vo.Data().Blocks.Length(), loaded.Blocks.Length());
        for (int i = 0; i < loaded.Blocks.Length(); ++i) {
            const auto& a = vo.Data().Blocks[std::size_t(i)];
            const auto& b = loaded.Blocks[std::size_t(i)];
            ASSERT_TRUE(a.active == b.active && a.color == b.color) << "cell " << i;
        }
        // The count is fixed, so this helper fits only objects whose loaded grid has 512 active
        // cells.
        EXPECT_EQ(vo.ActiveCellCount(), 512);
        // Compares addresses, not contents. If the working grid shared its array with the saved
        // one, the next hit would carve both, and a second reset would bring back the damage.
        EXPECT_NE(vo.Data().Blocks.begin(), vo.DataCopy().Blocks.begin())
            << "the saved grid is a copy of its own";
    }
    // The cells are cloned so that later hits on the working grid cannot alter the expected
    // values. Take the copy after Build() and before the first hit.
    static Trelvik::VoxelData Copy(const Trelvik::VoxelData& grid) {
        return {grid.Size, grid.Blocks.Clone()};
    }
    // Counts over the whole test, so callers compare with a count taken earlier. The tests that
    // use it switch on the object's debug flag before building.
    int Rebuilds() const { return h.log.Count(engine::LogLevel::Info, "Finished Building Mesh"); }
};

TEST_F(ModelResetTest, RemovalStylesGetEveryVoxelBackAndKeepTheirCubes) {
    // The passive style goes first: it expects no cubes at all, and any left in the scene by the
    // active style would be counted in its round.
    for (Type type : {Type::PassiveVoxelRemoval, Type::ActiveVoxelRemoval}) {
        SCOPED_TRACE(int(type));
        auto& vo = PlaceResetable(type);
        vo.debug = true;
        Build();
        const Trelvik::VoxelData loaded = Copy(vo.Data());
        const int wholeMesh = vo.MeshFiler()->sharedMesh->VertexCount();
        for (float x : {0.0f, 4.0f, 7.0f}) vo.AddDestruction(0.5f, World(vo, {x, 0, 0}), {0, 1, 0});
        h.Step(4);
        // Makes sure that the hits did real damage, more than 30 cells, so that the comparison
        // after the reset proves something.
        ASSERT_LT(vo.ActiveCellCount(), 512 - 30);
        const std::size_t cubes = Named("Cube").size();
        const int rebuilds = Rebuilds();

        vo.ResetModel(true);
        // Checked before any step: the cells are back when ResetModel returns, and only the mesh
        // needs further frames.
        ExpectLoaded(vo, loaded);
        h.Step(2);
        EXPECT_EQ(Rebuilds(), rebuilds + 1) << "the mesh is rebuilt from the restored grid";
        EXPECT_EQ(vo.MeshFiler()->sharedMesh->VertexCount(), wholeMesh) << "a whole block again";
        EXPECT_EQ(Named("Cube").size(), cubes) << "flying cubes stay";
        // Pins the number itself, since the comparison above would also hold if the active style
        // had made no cubes and found 0 both times.
        EXPECT_EQ(cubes, type == Type::ActiveVoxelRemoval ? 45u : 0u);
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
}

TEST_F(ModelResetTest, PreparedFragmentsComeBackHiddenAtTheirStartAndCanBeReleasedAgain) {
    auto& vo = PlaceResetable(Type::PreCalculatedFragments);
    Build();
    const Trelvik::VoxelData loaded = Copy(vo.Data());
    // One hit releases 8 fragments, so there must be more than that for the second hit to find
    // some still in place.
    ASSERT_GT(vo.FragmentsT().size(), 8u);
    engine::Transform* parent = vo.transform().Find("FragmentParent");
    ASSERT_TRUE(parent);
    // A fragment counts as released when its object is active; prepared ones wait hidden. Slots
    // that have become empty are passed over.
    auto released = [&] {
        std::vector<engine::Transform*> out;
        for (const auto& slot : vo.FragmentsT())
            if (slot && slot.Get()->gameObject().activeSelf()) out.push_back(slot.Get());
        return out;
    };
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 0, 1}, 100.0f); // 30 / 3.5 = 8 fragments
    vo.AddDestruction(1.0f, World(vo, {7, 7, 7}), {0, 0, 1}, 100.0f);
    h.Step(30); // they fly off and fall
    const auto gone = released();
    // The first hit accounts for 8, so a ninth piece shows that the second hit released something
    // too.
    ASSERT_GE(gone.size(), 9u);
    // Released pieces have left the parent, which gives the parent check after the reset its
    // meaning.
    for (auto* piece : gone) ASSERT_EQ(piece->parent(), nullptr);

    vo.ResetModel(true);
    EXPECT_TRUE(released().empty());
    for (auto* piece : gone) {
        auto* fragment = piece->gameObject().GetComponent<Trelvik::VoxelFragment>();
        EXPECT_EQ(piece->parent(), parent);
        // This is the world position, so going back under the parent must not shift the piece. The
        // small tolerance leaves room for rounding.
        EXPECT_LT(glm::distance(piece->position(), fragment->startPosition), 1e-4f);
        EXPECT_EQ(piece->rotation(), engine::Quat::identity);
    }
    ExpectLoaded(vo, loaded);

    // Gives the rebuild started by the reset some frames before the next hit arrives.
    h.Step(3);
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 0, 1}, 100.0f);
    h.Step(2);
    EXPECT_EQ(released().size(), 8u) << "released again, as on a freshly built object";
}

TEST_F(ModelResetTest, GrownFragmentsOfThisObjectGoOthersStay) {
    // Both objects are damaged in the same way and differ in name and place, so a reset that
    // cleared every grown fragment in the scene would show up in the count for "Other".
    auto& mine = PlaceResetable(Type::FragmentationRemoval, "Mine");
    auto& other = PlaceResetable(Type::FragmentationRemoval, "Other");
    other.transform().SetPosition({30, 0, 0});
    mine.delayRecalculation = other.delayRecalculation = false;
    Build();
    mine.AddDestruction(0.5f, World(mine, {0, 0, 7}), {0, 1, 0});
    other.AddDestruction(0.5f, World(other, {0, 0, 7}), {0, 1, 0});
    h.Step(2);
    // Both objects must have grown fragments by now, or the checks after the reset would pass on
    // empty lists.
    ASSERT_FALSE(Named("Mine Fragment").empty());
    const std::size_t others = Named("Other Fragment").size();
    ASSERT_GT(others, 0u);

    mine.ResetModel(true);
    h.Step(1);
    EXPECT_TRUE(Named("Mine Fragment").empty());
    EXPECT_EQ(Named("Other Fragment").size(), others);
}

TEST_F(ModelResetTest, GrownFragmentsStillWaitingForTheRebuildGoAsWell) {
    // With delayRecalculation the run's fragments are built over two frames and stay hidden in the
    // object's queue until its rebuild; a reset in between must not let its own rebuild show them.
    auto& vo = PlaceResetable(Type::FragmentationRemoval);
    // With relative size and a scale of 1, fragment size follows the hit: the strength of 3 used
    // below gives fragments of 3 voxels.
    vo.relativeSize = true;
    vo.destructionFRS->relativeFragmentScale = 1.0f;
    Build();
    vo.AddDestruction(3.0f, World(vo, {0, 0, 7}), {0, 1, 0}); // fragments of 3 voxels, one a frame
    h.Step(3);
    // Named also returns hidden objects, so this proves that fragments already exist while they
    // wait to be shown.
    ASSERT_FALSE(Named("Tower Fragment").empty());
    vo.ResetModel(true);
    // Enough frames for the reset's rebuild to run; a fragment left in the queue would still be
    // found by name afterwards.
    h.Step(4);
    EXPECT_TRUE(Named("Tower Fragment").empty());
    EXPECT_EQ(vo.ActiveCellCount(), 512);
    EXPECT_EQ(vo.DestructionCount(), 0);
}

TEST_F(ModelResetTest, TwoResetsInARowBothStartFromTheLoadedGrid) {
    auto& vo = PlaceResetable(Type::PassiveVoxelRemoval);
    Build();
    const Trelvik::VoxelData loaded = Copy(vo.Data());
    // One reset would pass even if it handed out the saved array itself. The second round would
    // then start from cells carved by the second hit and fail.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Strikes at x = 0 and then at x = 3, so damage left over from the first round would not
        // be hidden under the second.
        vo.AddDestruction(1.0f, World(vo, {float(3 * round), 0, 0}), {0, 1, 0});
        h.Step(3);
        // A hit of strength 1 takes 30 cells, leaving 482. The same number in round two means that
        // it started from a full block.
        ASSERT_EQ(vo.ActiveCellCount(), 512 - 30);
        vo.ResetModel(false);
        ExpectLoaded(vo, loaded);
        h.Step(2);
    }
    EXPECT_FALSE(vo.HasBuilderRunning());
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(ModelResetTest, AResetWhileTheSelectionJobRunsFreesItsBuilder) {
    auto& vo = PlaceResetable(Type::PreCalculatedFragments);
    Build();
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 0, 1}, 100.0f);
    // No step lies between the hit and the reset, so the selection has been scheduled but its
    // result has not been collected.
    ASSERT_TRUE(vo.HasFragmentBuilder()) << "scheduled, collected next frame";
    vo.ResetModel(true);
    // Checked without a step, so it is ResetModel itself that drops the builder, not the next
    // frame's update.
    EXPECT_FALSE(vo.HasFragmentBuilder());
    EXPECT_EQ(vo.DestructionCount(), 0);
    EXPECT_EQ(vo.ActiveCellCount(), 512) << "the stopped run released nothing";
    // The reset's own rebuild holds job buffers as well; it has to finish before the total can be
    // back at the baseline.
    h.Step(2);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline) << "the job's buffers are freed";
    EXPECT_FALSE(vo.HasBuilderRunning());

    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 0, 1}, 100.0f);
    EXPECT_TRUE(vo.HasFragmentBuilder()) << "the next hit selects at once, without waiting for the slot";
    h.Step(2);
    EXPECT_LT(vo.ActiveCellCount(), 512);
}

TEST_F(ModelResetTest, ResetStopsARebuildInProgressAndStartsItsOwn) {
    auto& vo = PlaceResetable(Type::PassiveVoxelRemoval);
    vo.generationType = VoxelObject::GenerationType::Normal;
    vo.debug = true;
    Build();
    vo.loadingTime = 5; // the rebuilds may take their time
    const int wholeMesh = vo.MeshFiler()->sharedMesh->VertexCount();
    // Without the delay the hit starts its rebuild at once, which the check right after
    // AddDestruction depends on.
    vo.delayRecalculation = false;
    // The only worker is kept busy, so the mesh jobs wait until the test lets them run.
    engine::jobs::SetWorkerLimit(1);
    std::atomic<bool> release{false};
    // A single job that spins until the flag is set. It holds the flag by reference, so it has to
    // be completed before this test's locals go away.
    auto blocker = engine::jobs::Schedule(
        [&](int) {
            while (!release) std::this_thread::yield();
        },
        1);
    vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0});
    ASSERT_TRUE(vo.HasBuilderRunning()) << "the run's rebuild is under way";
    const int rebuilds = Rebuilds();
    vo.ResetModel(false);
    // Two rebuilds were started, one by the hit and one by the reset. A count of 1 means that the
    // first was stopped rather than left to finish beside the second.
    EXPECT_EQ(vo.RunningMeshBuilds(), 1) << "only the reset's own rebuild is left";
    // The flag must be set before Complete(), which would otherwise wait for a job that never
    // ends.
    release = true;
    blocker.Complete();
    engine::jobs::SetWorkerLimit(0);
    h.Step(6);
    // Only a finished build writes the counted line, so exactly one more shows that the stopped
    // rebuild did not complete later.
    EXPECT_EQ(Rebuilds(), rebuilds + 1);
    EXPECT_FALSE(vo.HasBuilderRunning());
    EXPECT_EQ(vo.MeshFiler()->sharedMesh->VertexCount(), wholeMesh);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(ModelResetTest, AnObjectThatCannotBeResetIsLeftAsItIs) {
    // The log is not cleared between the rounds, so each case needs a warning text of its own; a
    // shared one would let the second round pass on the first round's line.
    struct Case {
        bool resetableLater;
        const char* warning;
    } cases[] = {
        {false, "You can not reset a Voxel Object that is not set to be resetable. Make sure to check the "
                "resetable bool!"},
        // Made resetable after its build: there is no saved grid, and an empty one would destroy it.
        {true, "has no saved grid to reset to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        auto& vo = Place(Type::PassiveVoxelRemoval);
        vo.delayRecalculation = false;
        Build();
        // Set after Build() on purpose: in the second case the flag is true but nothing was saved.
        vo.isResetable = c.resetableLater;
        vo.AddDestruction(1.0f, World(vo, {0, 0, 0}), {0, 1, 0});
        // Lets the hit's own rebuild end first, so that a builder found running after ResetModel
        // could only come from the reset.
        h.Step(3);
        const int cells = vo.ActiveCellCount();
        vo.ResetModel(true);
        EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning, c.warning));
        EXPECT_EQ(vo.ActiveCellCount(), cells);
        EXPECT_FALSE(vo.HasBuilderRunning()) << "no rebuild";
        h.Step(2);
        // An object reset to an empty grid would be gone or hidden by now; this one must stay as
        // the hit left it.
        EXPECT_TRUE(vo.gameObject().activeSelf());
        EXPECT_EQ(vo.ActiveCellCount(), cells);
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
}

} // namespace
