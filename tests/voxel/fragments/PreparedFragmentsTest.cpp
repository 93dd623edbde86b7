// A voxel object of the prepared-fragments style as a level holds it: fragments read from the file
// beside the model (or carved when there is none) become hidden, named pieces under "FragmentParent",
// each at its lowest cell with its own body; a bad file stops the model's build and says where.
#include "engine/assets/Assets.h"
#include "engine/core/Random.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/VoxelFragment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Trelvik::VoxelFragment;
using Trelvik::VoxelObject;

// Writes small voxel models, with or without a fragment text file, into a temporary asset folder,
// lets the engine build them and checks the pieces that result. A test writes its files, adds the
// object with Place, changes fields while nothing is built yet, and then calls h.Step, which runs
// the build. Fragment and Finished read the outcome back from the component. Cases inside one test
// share the harness world, its log and the mounted folder, so each case uses its own file name.
class PreparedFragmentsTest : public ::testing::Test {
protected:
    // The folder has to exist before a model is saved into it, and the mount makes paths such as
    // models/wall.vox resolve against it. The mount is static state, so TearDown has to undo it or
    // it would outlive the test.
    void SetUp() override {
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        std::filesystem::create_directories(assets.Path() / "models");
        engine::Assets::Mount(assets.Path().string());
    }
    void TearDown() override { engine::Assets::Unmount(); }

    /// A one-model file of `size` whose cells are those `solid` says.
    void WriteModel(const std::string& path, glm::ivec3 size,
                    const std::function<bool(int, int, int)>& solid) {
        Pelmaro::VoxWriter writer;
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        // x runs fastest, then y, then z, which is the order of the flat cell index. The colour
        // number is 1 + x, so cells that differ in x get different palette entries and entry 0,
        // which means empty in the format, stays unused. The 8-bit casts hold this only up to x =
        // 254.
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    if (solid(x, y, z))
                        cells.push_back(
                            {std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), std::uint8_t(1 + x)});
        writer.PlaceModel(writer.AddModel(size, std::move(cells)), {0, 0, 0});
        writer.Save(assets.Path() / path);
    }
    void WriteFull(const std::string& path, glm::ivec3 size) {
        WriteModel(path, size, [](int, int, int) { return true; });
    }

    // The position and the 30 degree turn differ from the identity, so a piece placed in local
    // instead of world space lands visibly wrong. Other settings keep their defaults until the
    // test changes them through the returned reference, before the first step.
    VoxelObject& Place(const std::string& path, const std::string& name = "Tower") {
        auto& go = h.Create(name);
        go.transform().SetPosition({3, 1, 2});
        go.transform().SetRotation(engine::Quat::Euler(0, 30, 0));
        auto& vo = go.AddComponent<VoxelObject>();
        vo.path = path;
        vo.destructible = true;
        vo.destructionType = VoxelObject::DestructionType::PreCalculatedFragments;
        return vo;
    }
    // Gives null both for a number past the end and for an empty slot. A test that must tell the
    // two apart has to look at FragmentsT itself.
    static VoxelFragment* Fragment(const VoxelObject& vo, std::size_t i) {
        const auto& slots = vo.FragmentsT();
        if (i >= slots.size() || !slots[i]) return nullptr;
        return slots[i].Get()->gameObject().GetComponent<VoxelFragment>();
    }
    // The collider on the mesh filter's object serves as the sign of a finished model; a mesh
    // filter without one still counts as unfinished.
    static bool Finished(const VoxelObject& vo) {
        return vo.MeshFiler() && vo.MeshFiler()->gameObject().GetComponent<engine::MeshCollider>();
    }

    testing_support::EngineHarness h;
    testing_support::TempFolder assets;
};

// Semicolons divide the pieces and commas the cell indices. Two semicolons in a row, or one at the
// very end, give an empty entry: "0,1;;5" has three slots and "0,1;" has two. A space or tab
// before a number is accepted.
TEST_F(PreparedFragmentsTest, FileEntriesBecomeNamedHiddenPiecesWithBodies) {
    struct Case {
        const char* text;
        std::vector<std::vector<int>> slots; // empty list = empty slot
    } cases[] = {
        {"0,1,2;3,4", {{0, 1, 2}, {3, 4}}},
        {"0,1;;5", {{0, 1}, {}, {5}}},
        {"0,1;", {{0, 1}, {}}},
        {"0,1; 5,\t6", {{0, 1}, {5, 6}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string model = "models/case" + std::to_string(n) + ".vox";
        WriteFull(model, {4, 2, 2});
        assets.Write("models/case" + std::to_string(n) + "_0.txt", c.text);
        ++n;
        auto& vo = Place(model);
        vo.totalMass = 32.0f;
        vo.drag = 0.25f;
        vo.angularDrag = 0.5f;
        h.Step(2);
        // The missing-file warning must not appear, which shows that the pieces came from the text
        // and were not carved.
        EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "No Fragment File found"), 0);
        EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
        ASSERT_TRUE(Finished(vo)) << "the model is finished after its fragments";

        engine::Transform* parent = vo.transform().Find("FragmentParent");
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->localPosition(), glm::vec3(0));
        EXPECT_EQ(parent->localScale(), glm::vec3(1));
        EXPECT_EQ(parent->localRotation(), engine::Quat::identity);
        // This has to stop the test on a mismatch, because the loop below indexes the slots by the
        // expected count.
        ASSERT_EQ(vo.FragmentsT().size(), c.slots.size());
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            SCOPED_TRACE(i);
            VoxelFragment* piece = Fragment(vo, i);
            if (c.slots[i].empty()) {
                EXPECT_FALSE(vo.FragmentsT()[i]) << "an empty entry keeps its number as an empty slot";
                continue;
            }
            ASSERT_TRUE(piece);
            engine::GameObject& object = piece->gameObject();
            EXPECT_EQ(object.GetName(), "Tower Fragment " + std::to_string(i));
            EXPECT_EQ(object.transform().parent(), parent);
            EXPECT_EQ(object.transform().localScale(), glm::vec3(1));
            EXPECT_FALSE(object.activeSelf());
            EXPECT_EQ(piece->fragment, c.slots[i]);
            EXPECT_EQ(piece->voxOrigin.Get(), &vo);
            auto* body = object.GetComponent<engine::Rigidbody>();
            ASSERT_TRUE(body);
            // The 4 x 2 x 2 grid has 16 cells, so a total mass of 32 gives 2 per cell: the piece
            // 0,1,2 weighs 6 and the piece 3,4 weighs 4. Cells that no piece lists still count in
            // the divisor.
            EXPECT_FLOAT_EQ(body->mass(), 32.0f / 16.0f * float(c.slots[i].size()))
                << "share of the whole grid";
            EXPECT_FLOAT_EQ(body->drag(), 0.25f);
            EXPECT_FLOAT_EQ(body->angularDrag(), 0.5f);
            EXPECT_EQ(body->interpolation(), vo.interpolation);
        }
        engine::Destroy(vo.gameObject());
        h.Step(1);
    }
}

// Entries are numbered from 0 and empty ones count, so in "0;;3,16" the fault is in entry 2. The
// grid has cells 0 to 15, which makes 16 the first index outside it. A lone newline after the last
// semicolon is not taken as an empty entry but reported as a bad index.
TEST_F(PreparedFragmentsTest, AnUnreadableFileStopsTheModelsBuildAndSaysWhere) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"0,1;\n", "Fragment file models/bad0_0.txt, entry 1: \"\\n\" is not a cell index (a whole number)"},
        {"0;;3,16",
         "Fragment file models/bad1_0.txt, entry 2: cell index 16 lies outside the grid (16 cells)"},
        {"0,x", "Fragment file models/bad2_0.txt, entry 0: \"x\" is not a cell index (a whole number)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string stem = "models/bad" + std::to_string(n++);
        WriteFull(stem + ".vox", {4, 2, 2});
        assets.Write(stem + "_0.txt", c.text);
        auto& vo = Place(stem + ".vox");
        h.log.Clear();
        h.Step(2);
        EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, c.says));
        EXPECT_FALSE(vo.transform().Find("FragmentParent")) << "nothing is made from a file that fails";
        EXPECT_TRUE(vo.FragmentsT().empty());
        EXPECT_FALSE(Finished(vo)) << "the model is not finished";
        // The failed build must also have ended, not merely have produced nothing.
        EXPECT_FALSE(vo.HasBuilderRunning());
    }
}

TEST_F(PreparedFragmentsTest, APieceStandsAtItsLowestCellUnrotated) {
    WriteFull("models/wall.vox", {8, 5, 3});
    // Cells spanning x 4..6, y 2..3, z 0..1, listed so that no single one holds the minimum.
    auto index = [](int x, int y, int z) { return std::to_string(x + 8 * (y + 5 * z)); };
    // The indices are 29, 62 and 68. Taken per axis, the lowest values are x 4, y 2 and z 0, a
    // corner that none of the three listed cells occupies, so using the first cell or the smallest
    // index as the origin would fail. The length is highest minus lowest plus one on each axis: 3,
    // 2, 2.
    assets.Write("models/wall_0.txt",
                 index(5, 3, 0) + "," + index(6, 2, 1) + "," + index(4, 3, 1) + ";" + index(0, 0, 0));
    auto& vo = Place("models/wall.vox");
    vo.objectScale = 2.0f;
    h.Step(1);
    VoxelFragment* piece = Fragment(vo, 0);
    ASSERT_TRUE(piece);
    // Going through the mesh filter's transform brings in the object's scale of 2, its turn and
    // its position, so the expected point is in world space.
    const glm::vec3 expected = vo.MeshFiler()->transform().TransformPoint({4, 2, 0});
    const engine::Transform& t = piece->transform();
    EXPECT_NEAR(glm::distance(t.position(), expected), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(piece->startPosition, expected), 0.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value. The parent is
    // turned by 30 degrees, so the piece must cancel that turn.
    EXPECT_NEAR(glm::abs(glm::dot(t.rotation(), engine::Quat::identity)), 1.0f, 1e-5f)
        << "unrotated in the world";
    EXPECT_EQ(piece->length, glm::ivec3(3, 2, 2));
}

TEST_F(PreparedFragmentsTest, WithoutAFileRadiusZeroCutsOneFragmentPerCellFromTheLowestSeed) {
    // Only (3, 0, 0) and (0, 2, 0): the second is lower in x, so it is the first seed.
    WriteModel("models/sparse.vox", {4, 3, 1},
               [](int x, int y, int) { return (x == 3 && y == 0) || (x == 0 && y == 2); });
    auto& vo = Place("models/sparse.vox");
    // With both ends of the range at 0 the random radius is 0, so a sphere holds just its seed
    // cell and the result does not depend on the random numbers.
    vo.destructionPFS->fragSphereRadiusMin = 0.0f;
    vo.destructionPFS->fragSphereRadiusMax = 0.0f;
    h.Step(1);
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning,
                               "No Fragment File found, consider precaulculating Fragments in the Editor"));
    ASSERT_EQ(vo.FragmentsT().size(), 2u);
    ASSERT_TRUE(Fragment(vo, 0) && Fragment(vo, 1));
    // In the 4 x 3 x 1 grid, (0, 2, 0) is index 0 + 4 * 2 = 8 and (3, 0, 0) is index 3. The
    // smaller index is therefore cut second.
    EXPECT_EQ(Fragment(vo, 0)->fragment, std::vector<int>{8});
    EXPECT_EQ(Fragment(vo, 1)->fragment, std::vector<int>{3});
    EXPECT_EQ(Fragment(vo, 0)->gameObject().GetName(), "Tower Fragment 0");
}

TEST_F(PreparedFragmentsTest, HundredsOfPiecesEachSitOnTheirOwnCell) {
    // A checkerboard cut at radius 0: 200 single-cell pieces, built a window of jobs at a time.
    WriteModel("models/board.vox", {20, 10, 2}, [](int x, int y, int z) { return (x + y + z) % 2 == 0; });
    auto& vo = Place("models/board.vox");
    vo.destructionPFS->fragSphereRadiusMin = 0.0f;
    vo.destructionPFS->fragSphereRadiusMax = 0.0f;
    h.Step(1);
    ASSERT_EQ(vo.FragmentsT().size(), 200u);
    std::vector<bool> seen(400, false);
    for (std::size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        VoxelFragment* piece = Fragment(vo, i);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->gameObject().GetName(), "Tower Fragment " + std::to_string(i));
        ASSERT_EQ(piece->fragment.size(), 1u);
        const int cell = piece->fragment[0];
        EXPECT_FALSE(seen[std::size_t(cell)]);
        seen[std::size_t(cell)] = true;
        // This undoes the flat index of the 20 x 10 x 2 grid. Cell 238 gives x = 238 % 20 = 18, y
        // = 238 / 20 % 10 = 1 and z = 238 / 200 = 1, and 18 + 20 * (1 + 10) is 238 again.
        const glm::vec3 at =
            vo.MeshFiler()->transform().TransformPoint({cell % 20, cell / 20 % 10, cell / 200});
        EXPECT_LT(glm::distance(piece->transform().position(), at), 1e-4f);
        EXPECT_FALSE(piece->gameObject().activeSelf());
        EXPECT_TRUE(piece->gameObject().GetComponent<engine::Rigidbody>());
    }
}

TEST_F(PreparedFragmentsTest, AFullGridCutIntoSingleCellsHitsTheCountLimit) {
    WriteFull("models/full.vox", {2, 2, 2});
    auto& vo = Place("models/full.vox");
    vo.destructionPFS->fragSphereRadiusMin = 0.0f;
    vo.destructionPFS->fragSphereRadiusMax = 0.0f;
    h.Step(2);
    // Eight solid cells cut one by one give eight fragments, and reaching the grid's cell count
    // already trips the limit, even though no cell is left over. The sparse and checkerboard grids
    // stay below it, the latter with 200 fragments for 400 cells. Unlike a bad file, this drops
    // only the fragments.
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error,
                               "Calculating fragments caused Stackoverflow, make sure values are correct!"));
    EXPECT_TRUE(vo.FragmentsT().empty());
    EXPECT_FALSE(vo.transform().Find("FragmentParent"));
    EXPECT_TRUE(Finished(vo)) << "the model itself still stands";
}

TEST_F(PreparedFragmentsTest, DebugPaintsEachFragmentInOneColour) {
    WriteFull("models/paint.vox", {4, 2, 2});
    assets.Write("models/paint_0.txt", "0,1,2;3,4,5,6");
    auto& vo = Place("models/paint.vox");
    vo.debug = true;
    h.Step(1);
    const auto& cells = vo.Data().Blocks;
    for (int fragment : {0, 1}) {
        const auto& list = Fragment(vo, std::size_t(fragment))->fragment;
        for (int cell : list) {
            EXPECT_EQ(cells[std::size_t(cell)].color, cells[std::size_t(list[0])].color);
            EXPECT_TRUE(cells[std::size_t(cell)].active);
        }
        // Cells converted from a model carry alpha 255, so an alpha of 1 shows that the colour was
        // replaced by the painting.
        EXPECT_EQ(cells[std::size_t(list[0])].color.a, 1.0f);
    }
    EXPECT_NE(cells[0].color, cells[3].color);
}

TEST_F(PreparedFragmentsTest, HiddenPiecesStayOutOfThePhysicsWorld) {
    WriteFull("models/block.vox", {6, 6, 6});
    auto& vo = Place("models/block.vox");
    h.Step(2);
    ASSERT_GT(vo.FragmentsT().size(), 4u);
    auto* physics = h.world().GetService<engine::PhysicsWorld>();
    EXPECT_EQ(physics->BodyCount(), 0) << "no hidden piece is stepped";
    // Activating one piece must add exactly one body; the others stay hidden and uncounted.
    Fragment(vo, 0)->gameObject().SetActive(true);
    h.Step(1);
    EXPECT_EQ(physics->BodyCount(), 1) << "a released piece falls";
}

} // namespace
