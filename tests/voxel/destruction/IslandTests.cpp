// Cut-off parts: the island search against a plain labelling of the whole grid, and the voxel
// object's parts leaving as bodies of their own.
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "tests/voxel/destruction/DestructionFixture.h"
#include "voxel/destruction/IslandSearch.h"
#include "voxel/grid/GridIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using Trelvik::IslandSearch;
using Support = IslandSearch::Support;
using Type = Trelvik::VoxelObject::DestructionType;

/// The islands by plain flood fill over the whole grid: parts next to a removed cell that do not
/// reach z = 0 (fixed), or that are not the largest part (loose; ties to the part of lower index).
std::vector<std::vector<int>> ReferenceIslands(const Trelvik::VoxelData& grid, Support support,
                                               const std::vector<int>& removed) {
    const glm::ivec3 s = grid.Size;
    const int count = s.x * s.y * s.z;
    // A label of -1 means empty or not reached yet; once the scan is done it means empty alone,
    // which the pass over the removed cells relies on.
    std::vector<int> part(static_cast<std::size_t>(count), -1);
    std::vector<std::vector<int>> parts;
    // Seeds are taken in rising index order, so parts are numbered by their lowest cell. The
    // islands come out in that order too, and the tests compare the lists with their order
    // included.
    for (int i = 0; i < count; ++i) {
        if (!grid.Blocks[static_cast<std::size_t>(i)].active || part[static_cast<std::size_t>(i)] != -1)
            continue;
        const int id = static_cast<int>(parts.size());
        parts.emplace_back();
        std::vector<int> open{i};
        part[static_cast<std::size_t>(i)] = id;
        while (!open.empty()) {
            const int c = open.back();
            open.pop_back();
            parts.back().push_back(c);
            const glm::ivec3 p(Trelvik::GridIndex::To3D(c, s.x, s.y));
            for (glm::ivec3 d : {glm::ivec3(1, 0, 0), glm::ivec3(-1, 0, 0), glm::ivec3(0, 1, 0),
                                 glm::ivec3(0, -1, 0), glm::ivec3(0, 0, 1), glm::ivec3(0, 0, -1)}) {
                const glm::ivec3 q = p + d;
                // This test has to come before To1D: a step off the end of a row, such as x = s.x,
                // could otherwise turn into the index of a cell elsewhere in the grid or past its
                // end.
                if (glm::any(glm::lessThan(q, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(q, s)))
                    continue;
                const int n = Trelvik::GridIndex::To1D(q, s);
                if (grid.Blocks[static_cast<std::size_t>(n)].active &&
                    part[static_cast<std::size_t>(n)] == -1) {
                    part[static_cast<std::size_t>(n)] = id;
                    open.push_back(n);
                }
            }
        }
        std::sort(parts.back().begin(), parts.back().end());
    }
    // A part that borders no removed cell is left out even when it hangs free, as parts of a
    // random grid may do from the start. An empty removal list therefore gives no islands.
    std::vector<bool> touched(parts.size(), false);
    for (int r : removed) {
        const glm::ivec3 p(Trelvik::GridIndex::To3D(r, s.x, s.y));
        for (glm::ivec3 d : {glm::ivec3(1, 0, 0), glm::ivec3(-1, 0, 0), glm::ivec3(0, 1, 0),
                             glm::ivec3(0, -1, 0), glm::ivec3(0, 0, 1), glm::ivec3(0, 0, -1)}) {
            const glm::ivec3 q = p + d;
            if (glm::any(glm::lessThan(q, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(q, s))) continue;
            const int n = part[static_cast<std::size_t>(Trelvik::GridIndex::To1D(q, s))];
            if (n != -1) touched[static_cast<std::size_t>(n)] = true;
        }
    }
    // With no parts the loop does not run and index 0 is not read. The strict comparison keeps the
    // earlier part on a tie.
    std::size_t largest = 0;
    for (std::size_t p = 0; p < parts.size(); ++p)
        if (parts[p].size() > parts[largest].size()) largest = p;
    std::vector<std::vector<int>> islands;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (!touched[p]) continue;
        // The layer z = 0 holds the indices below s.x * s.y and each part is sorted, so its first
        // cell alone tells whether it reaches that layer: in a 4 x 5 x 6 grid a first index of 19
        // is held and 20 is not.
        const bool held = support == Support::BottomLayer ? parts[p].front() < s.x * s.y : p == largest;
        if (!held) islands.push_back(parts[p]);
    }
    return islands;
}

std::vector<std::vector<int>> CellsOf(const std::vector<IslandSearch::Island>& islands) {
    std::vector<std::vector<int>> cells;
    for (const auto& island : islands) cells.push_back(island.cells);
    return cells;
}

// Checks two routes against the reference: a search told of removals one by one through
// CellRemoved, and SearchWhole, given the finished list. Both must return the same islands in the
// same order, with the cells of each sorted.
TEST(IslandSearchTest, AgreesWithAWholeGridLabellingOnRandomGridsAndBlasts) {
    std::mt19937 random(2027);
    for (Support support : {Support::BottomLayer, Support::LargestPart}) {
        IslandSearch search; // one search across grids: its labels must not leak from one to the next
        for (int trial = 0; trial < 300; ++trial) {
            const glm::ivec3 size(3 + int(random() % 8), 3 + int(random() % 8), 3 + int(random() % 8));
            const float fill = 0.45f + 0.4f * float(random() % 100) / 100.0f;
            Trelvik::VoxelData grid(size,
                                    Trelvik::VoxelArray(static_cast<std::size_t>(size.x * size.y * size.z)));
            // Has to match the grid when Search is called, so it is raised for each filled cell
            // and lowered once for each cell a blast takes.
            int active = 0;
            for (auto& cell : grid.Blocks) {
                cell.active = float(random() % 1000) / 1000.0f < fill;
                active += cell.active;
            }
            // One to three blasts of radius 0..2, removed as a run does, then one search.
            std::vector<int> removed;
            const int blasts = 1 + int(random() % 3);
            for (int b = 0; b < blasts; ++b) {
                const glm::ivec3 centre(int(random() % size.x), int(random() % size.y),
                                        int(random() % size.z));
                // Radius 0 reaches the centre cell alone, 1 at most 7 cells and 2 at most 33.
                // Radius 0 on an empty cell removes nothing, so a trial can search without any
                // removals.
                const int radius = int(random() % 3);
                for (int i = 0; i < grid.Blocks.Length(); ++i) {
                    const glm::ivec3 p(Trelvik::GridIndex::To3D(i, size.x, size.y));
                    const glm::ivec3 d = p - centre;
                    auto& cell = grid.Blocks[static_cast<std::size_t>(i)];
                    // The active check keeps overlapping blasts from reporting a cell twice or
                    // counting it down twice.
                    if (cell.active && d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius) {
                        cell.active = false;
                        --active;
                        removed.push_back(i);
                        search.CellRemoved(i);
                    }
                }
            }
            const auto expected = ReferenceIslands(grid, support, removed);
            const auto found = search.Search(grid, support, active);
            ASSERT_EQ(CellsOf(found), expected) << "trial " << trial << ", support " << int(support);
            ASSERT_EQ(CellsOf(IslandSearch::SearchWhole(grid, support, removed)), expected)
                << "trial " << trial;
            // The box is inclusive at both ends and must hold all cells of its island; a box
            // larger than needed would still pass.
            for (const auto& island : found)
                for (int c : island.cells) {
                    const glm::ivec3 p(Trelvik::GridIndex::To3D(c, size.x, size.y));
                    ASSERT_TRUE(glm::all(glm::greaterThanEqual(p, island.min)) &&
                                glm::all(glm::lessThanEqual(p, island.max)));
                }
            EXPECT_FALSE(search.HasRemovedCells()) << "a search forgets what it started from";
        }
    }
}

// Runs the detaching through whole objects in a scene. A test places one of the two models written
// by SetUp, sets its options before Build, blasts it, steps a frame and looks for new objects with
// Islands.
class IslandDetachTest : public testing_support::DestructionFixture {
protected:
    void SetUp() override {
        DestructionFixture::SetUp();
        // A 10 x 10 base, a neck of two cells stacked on its middle and a 10 x 10 x 10 block on top.
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        // Layer 0 has 100 cells, layers 1 and 2 one each and layers 3 to 12 have 100 each: 1,102
        // filled of 1,300. The last value cycles through 1, 2 and 3 with height, so neighbouring
        // layers differ in it.
        for (int z = 0; z < 13; ++z)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    if (z == 0 || z >= 3 || (x == 4 && y == 4))
                        cells.push_back(
                            {std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), std::uint8_t(1 + z % 3)});
        Write("models/neck.vox", {10, 10, 13}, std::move(cells));
        // A loose dumbbell: a 5 x 3 x 3 block and a 3 x 3 x 3 block joined by one cell.
        cells.clear();
        // The wide end, x = 0 to 4, has 45 cells, the joint at (5, 1, 1) is one and the narrow
        // end, x = 6 to 8, has 27: 73 filled cells in a grid of 81.
        for (int z = 0; z < 3; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 9; ++x)
                    if (x != 5 || (y == 1 && z == 1))
                        cells.push_back({std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), 2});
        Write("models/dumbbell.vox", {9, 3, 3}, std::move(cells));
    }
    void Write(const std::string& path, glm::ivec3 size, std::vector<Pelmaro::VoxWriter::Cell> cells) {
        Pelmaro::VoxWriter writer;
        writer.PlaceModel(writer.AddModel(size, std::move(cells)), {0, 0, 0});
        writer.Save(assets.Path() / path);
    }
    /// A destructible object with islands on, blasts removing exactly `removal` cells per unit of strength.
    Trelvik::VoxelObject& PlaceDetaching(const std::string& path) {
        auto& vo = Place(Type::PassiveVoxelRemoval, path);
        vo.detachIslands = true;
        vo.destructionGS->collisionStrength = 1.0f;
        return vo;
    }
    // Works by exclusion: any other voxel object in the active scene counts, whether it came from
    // the parent or not, so a test that places a second object must allow for it.
    static std::vector<Trelvik::VoxelObject*> Islands(const Trelvik::VoxelObject& parent) {
        std::vector<Trelvik::VoxelObject*> found;
        for (auto& object : engine::World::Current().ActiveScene().Objects())
            if (object && object.get() != &parent.gameObject())
                if (auto* vo = object->GetComponent<Trelvik::VoxelObject>()) found.push_back(vo);
        return found;
    }
    // The body sits on the object that carries the mesh filter, which need not be the voxel
    // object's own.
    static engine::Rigidbody* BodyOf(const Trelvik::VoxelObject& vo) {
        return vo.MeshFiler()->GetComponent<engine::Rigidbody>();
    }
};

// Without the neck the base is still held by z = 0 and the block by nothing. The block must leave
// with its cells, colours, place and share of the mass.
TEST_F(IslandDetachTest, ABlownNeckLetsTheBlockFallAsOneBodyShownWithTheRebuiltParent) {
    auto& vo = PlaceDetaching("models/neck.vox");
    Build();
    ASSERT_EQ(vo.ActiveCellCount(), 1102);
    const auto before = vo.Data().Blocks.Clone();
    const glm::vec3 blockCorner = World(vo, {0, 0, 3});
    const auto oldMesh = vo.MeshFiler()->sharedMesh; // taken before: with inline jobs the rebuild lands at once
    // In grid units the point lies 0.5 from the cells at z = 1 and z = 2 and 1.5 from the nearest
    // base and block cells; a strength of 2 removes two cells, so base and block stay whole.
    vo.AddDestruction(2.0f, World(vo, {4, 4, 1.5f}), {0, 0, 1}, 0.9f); // the two neck cells
    h.Step(1);                                                         // the run's ending, a frame later

    const auto islands = Islands(vo);
    ASSERT_EQ(islands.size(), 1u);
    Trelvik::VoxelObject& island = *islands.front();
    EXPECT_EQ(island.ActiveCellCount(), 1000);
    EXPECT_EQ(island.Length(), glm::ivec3(10, 10, 10)) << "the island's grid is its box";
    EXPECT_EQ(vo.ActiveCellCount() + island.ActiveCellCount() + 2, 1102);
    for (int i = 0; i < vo.Data().Blocks.Length(); ++i) {
        const glm::ivec3 p(Trelvik::GridIndex::To3D(i, 10, 10));
        EXPECT_EQ(vo.Data().Blocks[std::size_t(i)].active, p.z == 0) << "cell " << i;
        // Island cells are the parent's, moved by the lower corner of the box, (0, 0, 3): the
        // parent's (7, 2, 5) is the island's (7, 2, 2).
        if (p.z >= 3) {
            const auto& moved =
                island.Data()
                    .Blocks[std::size_t(Trelvik::GridIndex::To1D(p - glm::ivec3(0, 0, 3), {10, 10, 10}))];
            EXPECT_TRUE(moved.active);
            EXPECT_EQ(moved.color, before[std::size_t(i)].color);
        }
    }
    EXPECT_NEAR(World(island, {0, 0, 0}).x, blockCorner.x, 1e-4f) << "its cells stand where they stood";
    EXPECT_NEAR(World(island, {0, 0, 0}).y, blockCorner.y, 1e-4f);
    EXPECT_NEAR(World(island, {0, 0, 0}).z, blockCorner.z, 1e-4f);
    ASSERT_NE(BodyOf(island), nullptr);
    // Mass goes by grid cells, empty ones included: the divisor is 10 * 10 * 13 = 1300 and not the
    // 1,102 filled cells.
    EXPECT_FLOAT_EQ(BodyOf(island)->mass(), vo.totalMass / 1300.0f * 1000.0f);

    // Hidden until the parent's rebuilt mesh shows; then both in one frame.
    engine::GameObject& shown = island.MeshFiler()->gameObject();
    EXPECT_EQ(shown.tag, "OrbitObj");
    // The check comes before the step, so frame 0 sees the state right after the run's ending. The
    // loop would also pass if the mesh never changed, hence the plain check after it.
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_EQ(shown.activeSelf(), vo.MeshFiler()->sharedMesh != oldMesh) << "frame " << frame;
        h.Step(1);
    }
    EXPECT_TRUE(shown.activeSelf());
    const float start = World(island, {0, 0, 0}).y;
    h.StepSeconds(0.5f);
    EXPECT_LT(World(island, {0, 0, 0}).y, start - 0.5f) << "the block falls";
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Two copies of the model take the same blast, one with islands on and one without. The hit is in
// the block's top layer and cuts nothing off, so both must end with the same cells filled.
TEST_F(IslandDetachTest, ABlastThatCutsNothingOffLeavesTheGridAsThePlainRunDoes) {
    auto& detaching = PlaceDetaching("models/neck.vox");
    auto& plain = Place(Type::PassiveVoxelRemoval, "models/neck.vox");
    plain.destructionGS->collisionStrength = 1.0f;
    Build();
    for (auto* vo : {&detaching, &plain}) vo->AddDestruction(20.0f, World(*vo, {5, 5, 12}), {0, 0, 1});
    h.Step(3);
    EXPECT_EQ(Islands(detaching).size(), 1u) << "only the other object";
    ASSERT_EQ(detaching.ActiveCellCount(), 1102 - 20);
    for (int i = 0; i < plain.Data().Blocks.Length(); ++i)
        ASSERT_EQ(detaching.Data().Blocks[std::size_t(i)].active, plain.Data().Blocks[std::size_t(i)].active)
            << i;
}

TEST_F(IslandDetachTest, IslandsBelowTheThresholdAreRemoved) {
    auto& vo = PlaceDetaching("models/neck.vox");
    // One more than the block's 1,000 cells, so the block falls just short and is removed instead
    // of becoming a body.
    vo.minIslandCells = 1001;
    Build();
    vo.AddDestruction(2.0f, World(vo, {4, 4, 1.5f}), {0, 0, 1}, 0.9f);
    h.Step(1);
    EXPECT_TRUE(Islands(vo).empty());
    EXPECT_EQ(vo.ActiveCellCount(), 100) << "the block went as debris";
    h.Step(3);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// The flag given to ResetModel decides about the bodies: false refills the grid and leaves them,
// true destroys them too, including one that left before an earlier reset.
TEST_F(IslandDetachTest, AResetThatTakesBackItsPiecesRemovesTheBodiesThatLeft) {
    auto& vo = PlaceDetaching("models/neck.vox");
    vo.isResetable = true;
    Build();
    vo.AddDestruction(2.0f, World(vo, {4, 4, 1.5f}), {0, 0, 1}, 0.9f);
    h.Step(1);
    ASSERT_EQ(Islands(vo).size(), 1u);
    engine::Ref<engine::GameObject> island = Islands(vo).front()->gameObject();
    vo.ResetModel(false);
    h.Step(1);
    EXPECT_TRUE(island) << "a reset that keeps the pieces keeps the bodies";
    // The same blast cuts the neck again because the reset filled it; the second block joins the
    // first, which makes two.
    vo.AddDestruction(2.0f, World(vo, {4, 4, 1.5f}), {0, 0, 1}, 0.9f);
    h.Step(1);
    ASSERT_EQ(Islands(vo).size(), 2u);
    vo.ResetModel(true);
    h.Step(1);
    EXPECT_FALSE(island);
    EXPECT_TRUE(Islands(vo).empty());
    EXPECT_EQ(vo.ActiveCellCount(), 1102);
    h.Step(3);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

// Both ends reach z = 0, so the bottom-layer rule would let neither go. A loose body keeps its
// largest part instead.
TEST_F(IslandDetachTest, ALooseBodySplitInTwoKeepsTheLargerPartAndItsMass) {
    auto& vo = PlaceDetaching("models/dumbbell.vox");
    vo.startWithPhysics = true;
    vo.totalMass = 81.0f; // one per grid cell
    Build();
    ASSERT_EQ(vo.ActiveCellCount(), 73);
    const float massBefore = BodyOf(vo)->mass();
    vo.AddDestruction(1.0f, World(vo, {5, 1, 1}), {0, 0, 1}, 0.5f);
    h.Step(1);
    const auto islands = Islands(vo);
    ASSERT_EQ(islands.size(), 1u);
    Trelvik::VoxelObject& island = *islands.front();
    EXPECT_EQ(vo.ActiveCellCount(), 45) << "the larger part stays the object";
    EXPECT_EQ(island.ActiveCellCount(), 27);
    // The blasted joint takes no mass with it: the island gets 81 / 81 * 27 = 27 and the parent
    // keeps all the rest.
    EXPECT_FLOAT_EQ(BodyOf(vo)->mass() + BodyOf(island)->mass(), massBefore);
    EXPECT_FLOAT_EQ(BodyOf(island)->mass(), 27.0f);
    h.Step(10);
    EXPECT_TRUE(island.MeshFiler()->gameObject().activeSelf());

    // The island is a voxel object like its parent: blasted, it loses cells again.
    island.AddDestruction(3.0f, World(island, {1, 1, 2}), {0, 0, 1});
    // Read without a step in between, so the cells must go within the call. Strength 3 takes three
    // cells, 27 - 3, as the parent's setting of one cell per unit would.
    EXPECT_EQ(island.ActiveCellCount(), 24);
}

} // namespace
