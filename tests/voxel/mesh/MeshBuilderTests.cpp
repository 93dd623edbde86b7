// The three mesh builders: identical output on one worker, the same quads in parallel, the capacity
// failure, index formats, and the buffer lifecycle (every test ends with no live job buffer).
#include "engine/core/Log.h"
#include "engine/render/MeshArrayPool.h"
#include "engine/render/PackedMesh.h"
#include "tests/voxel/mesh/MesherFixtures.h"
#include "tests/voxel/mesh/ReferenceMesher.h"
#include "voxel/mesh/GridConversion.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderParallel.h"
#include "voxel/mesh/MeshAssembly.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/mesh/QuadBuildSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <tuple>

namespace {

using engine::Allocator;
using engine::JobAllocations;
using fixtures::Cells;
using fixtures::Solid;
using Trelvik::TempBlock;
using Trelvik::VoxelData;

// Picks the builder a helper runs. Normal and Fast take the caller's capacities and a parallel
// flag; Safe takes neither, so tests that vary those two arguments leave Safe out or use it as the
// yardstick.
enum class Kind { Normal, Fast, Safe };
// The order matters to the rebuild test, which pairs AllKinds[k] with its own kept[k].
const Kind AllKinds[] = {Kind::Normal, Kind::Fast, Kind::Safe};
const char* Name(Kind k) {
    return k == Kind::Normal ? "MeshBuilder" : k == Kind::Fast ? "MeshBuilderParallel" : "MeshBuilderSafe";
}

// Capacities per grid cell in the form the callers pass to Normal and Fast. Twelve vertices a cell
// is room for three quads a cell, since a quad has four vertices: a 1 x 1 x 1 grid gives {12, 6,
// 12, 12} and so a buffer for 3 quads. The leading 1LL makes the product 64-bit; 70000^3 is
// 3.43e14, far past int.
glm::ivec4 CallerIndexes(const VoxelData& grid) {
    // Sizes past any grid (the refusal test) would overflow the callers' int arithmetic: saturate.
    const long long n = std::min<long long>(1LL * grid.Size.x * grid.Size.y * grid.Size.z, 1 << 24);
    // At the cap of 16777216 the largest product below is 12 * 16777216 = 201326592, which still
    // fits an int.
    const int c = static_cast<int>(n);
    return {12 * c, 6 * c, 12 * c, 12 * c};
}

/// One whole build with the given builder, as the voxel object drives it (with `kept`, as a
/// destructible one does).
std::shared_ptr<engine::Mesh> Build(Kind kind, const VoxelData& grid, bool parallel = false,
                                    bool use32 = false, Trelvik::GridConversion* kept = nullptr) {
    // Each case follows the order start, take the mesh, dispose. The mesh is held by its own
    // shared_ptr, so it outlives the builder. Safe has no parallel mode, so `parallel` has no
    // effect there; callers that loop over both modes get the same Safe build twice.
    switch (kind) {
    case Kind::Normal: {
        Trelvik::MeshBuilder b;
        b.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Persistent, parallel, kept);
        auto mesh = b.GetVoxelObject(use32);
        b.Dispose();
        return mesh;
    }
    case Kind::Fast: {
        Trelvik::MeshBuilderParallel b;
        b.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Persistent, parallel, kept);
        auto mesh = b.GetVoxelObject(use32);
        b.Dispose();
        return mesh;
    }
    case Kind::Safe: {
        Trelvik::MeshBuilderSafe b;
        b.StartMeshDrawing(grid, Allocator::Persistent, kept);
        auto mesh = b.GetVoxelObject(use32);
        b.Dispose();
        return mesh;
    }
    }
    // Reached only by a value outside the enum; it keeps every path returning something.
    return nullptr;
}

// Stricter than comparing with ==: 0.0 and -0.0 differ here, while two NaNs with the same bits
// match. The empty check comes before memcmp because data() of an empty vector may be null. T must
// have no padding bytes, or equal elements could compare as different.
template <class T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

/// The quads of a built mesh, each as its four corners and normal (recovered from its indices).
std::vector<std::tuple<float, float, float, float, float, float, int>> QuadsOf(const engine::Mesh& mesh) {
    // Holds opposite corners and a facing sign, which is enough to fix a flat axis-aligned
    // rectangle. Colours and UVs are left out, so a test that compares these lists checks geometry
    // and facing, not colour.
    std::vector<std::tuple<float, float, float, float, float, float, int>> quads;
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Indices();
    // Relies on the builders' layout, in which quad q owns vertices 4q to 4q + 3 and indices 6q to
    // 6q + 5. Corners 0 and 3 are the ones the first test matches with the plain mesher's
    // bottomLeft and topRight.
    for (std::size_t q = 0; 4 * q < v.size(); ++q) {
        // The second index of a quad depends on its winding, and that gives the facing. For quad
        // 5, 4q + 2 is 22: a second index of 21 gives 1, and 23 gives -1.
        const int m = static_cast<int>(4 * q + 2) - static_cast<int>(t[6 * q + 1]);
        quads.emplace_back(v[4 * q].x, v[4 * q].y, v[4 * q].z, v[4 * q + 3].x, v[4 * q + 3].y, v[4 * q + 3].z,
                           m);
    }
    // Parallel jobs may emit quads in any order, so two meshes can be compared only after sorting.
    // Repeated quads stay in the list, so a quad emitted twice still shows as a difference.
    std::sort(quads.begin(), quads.end());
    return quads;
}

// Fixture for tests that must leave no job buffer behind. Tests declared with plain TEST do not
// get this check, so a new test that builds meshes should use TEST_F with this class or count the
// buffers itself.
class VoxelBuilders : public testing::Test {
protected:
    // Runs after the test body has returned, so builders local to the body have been destroyed by
    // then and whatever their destructors release counts as released.
    void TearDown() override { EXPECT_EQ(JobAllocations::LiveTotal(), 0) << "job buffers left alive"; }
};

// The checks form a chain: Safe is compared with the plain mesher, then Normal and Fast with Safe,
// then the rebuilds from a kept conversion with Safe again. A failure in the first link therefore
// makes the later ones meaningless, which is why it uses ASSERT.
TEST_F(VoxelBuilders, ThreeBuildersGiveThePlainMeshersQuadsWithOrWithoutTheCellGrid) {
    // Up to 2047 colours the jobs get bits and colour keys only and no cell grid is made; past that
    // they read the colours from the cells. Either way, in both modes, every builder gives the plain
    // mesher's quads in its order, and the three builders identical arrays. 48^3 is converted in slabs.
    struct Case {
        const char* name;
        glm::ivec3 size;
        int colours;
        bool cellGrid; ///< whether the jobs need the cells
    };
    // The colour counts lie on both sides of the 2047 limit. With 110592 cells, about half of them
    // solid, 6000 possible colours leave far more than 2047 in use.
    const Case cases[] = {{"three colours", {12, 9, 7}, 3, false},
                          {"eight colours in slabs", {48, 48, 48}, 8, false},
                          {"6000 colours in slabs", {48, 48, 48}, 6000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(5);
        std::bernoulli_distribution solid(0.5);
        std::uniform_int_distribution<int> pick(0, c.colours - 1);
        const auto cells =
            c.colours <= 8
                ? fixtures::RandomCells(rng, c.size, 0.4, c.colours)
                : Cells(c.size, [&](int, int, int) {
                      // The key is drawn before the solid test, so empty cells use up a draw too.
                      // Colours come in pairs that are nearly equal: k = 6 and k = 7 both have red
                      // 3/6000 = 0.0005 but greens 0 and 0.000001, close enough for TempBlock to
                      // call them equal. The next pair is 1/6000 away in red, which is too far.
                      const int k = pick(rng);
                      return solid(rng) ? Solid({float(k / 2) / float(c.colours), (k % 2) * 1e-6f, 0.5f, 255})
                                        : TempBlock{};
                  });
        const VoxelData grid = fixtures::ToVoxelData(cells, c.size);
        const auto expected = reference::MeshAll(cells, c.size);
        auto build = [&](Kind kind, bool parallel) {
            // All three builders are declared but one is started. The shared Build helper cannot
            // serve here, because the job's cell array has to be looked at between the start and
            // the taking of the mesh. Nothing is disposed by hand; the destructors release the
            // buffers.
            Trelvik::MeshBuilder normal;
            Trelvik::MeshBuilderParallel fast;
            Trelvik::MeshBuilderSafe safe;
            bool cellGrid = false;
            std::shared_ptr<engine::Mesh> mesh;
            if (kind == Kind::Normal) {
                normal.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Persistent, parallel);
                cellGrid = normal.greedyJob.blocks.IsCreated();
                mesh = normal.GetVoxelObject(false);
            } else if (kind == Kind::Fast) {
                fast.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Persistent, parallel);
                cellGrid = fast.greedyJob.blocks.IsCreated();
                mesh = fast.GetVoxelObject(false);
            } else {
                safe.StartMeshDrawing(grid, Allocator::Persistent);
                cellGrid = safe.greedyJob.blocks.IsCreated();
                mesh = safe.GetVoxelObject(false);
            }
            EXPECT_EQ(cellGrid, c.cellGrid) << Name(kind);
            return mesh;
        };
        const auto safe = build(Kind::Safe, false);
        ASSERT_TRUE(safe);
        // Must hold before the loop below, which indexes the mesh by the plain mesher's quad
        // count.
        ASSERT_EQ(safe->VertexCount(), static_cast<int>(4 * expected.size()));
        for (std::size_t q = 0; q < expected.size(); ++q) {
            ASSERT_EQ(safe->Vertices()[4 * q], expected[q].bottomLeft) << "quad " << q;
            ASSERT_EQ(safe->Vertices()[4 * q + 3], expected[q].topRight) << "quad " << q;
            // Colours are compared as bits because nearly equal colours can merge into one quad:
            // the quad must carry the very colour the plain mesher chose, not one within tolerance
            // of it.
            ASSERT_EQ(std::memcmp(&safe->Colors()[4 * q], &expected[q].mask.color, sizeof(glm::vec4)), 0)
                << "quad " << q;
        }
        // The parallel builds are held to this sorted list; the one-worker builds must also match
        // in order, bit for bit.
        const auto want = QuadsOf(*safe);
        for (Kind kind : {Kind::Normal, Kind::Fast}) {
            const auto mesh = build(kind, false);
            ASSERT_TRUE(mesh) << Name(kind);
            EXPECT_TRUE(SameBits(mesh->Vertices(), safe->Vertices())) << Name(kind);
            EXPECT_TRUE(SameBits(mesh->Indices(), safe->Indices())) << Name(kind);
            EXPECT_TRUE(SameBits(mesh->Colors(), safe->Colors())) << Name(kind);
            EXPECT_TRUE(SameBits(mesh->UVs(), safe->UVs())) << Name(kind);
            EXPECT_TRUE(SameBits(mesh->Normals(), safe->Normals())) << Name(kind);
            const auto spread = build(kind, true);
            ASSERT_TRUE(spread) << Name(kind);
            EXPECT_EQ(QuadsOf(*spread), want) << Name(kind) << " parallel";
        }
        // A rebuild that converts only the cells written since the last build: the grid is first
        // built with every 40th cell changed, then those cells are put back.
        for (Kind kind : AllKinds) {
            for (bool parallel : {false, true}) {
                // Safe takes no parallel flag, so the second pass would repeat the first.
                if (kind == Kind::Safe && parallel) continue;
                SCOPED_TRACE(testing::Message() << Name(kind) << (parallel ? " parallel" : "") << ", kept");
                // Copies of a VoxelData share their cells, so without Clone the edits below would
                // change `grid`, which the other builds use.
                VoxelData work(c.size, grid.Blocks.Clone());
                std::vector<std::pair<int, Trelvik::Voxel>> changed;
                // The old cell is saved before it is overwritten. Flipping `active` opens holes
                // and adds lone cells, so both solid and empty bits must be put back. The index
                // picks one of seven reds, so at most seven colours are added and the small cases
                // stay well under the key limit: 8 + 7 = 15.
                for (int i = 0; i < work.Blocks.Length(); i += 40) {
                    changed.emplace_back(i, work.Blocks[std::size_t(i)]);
                    Trelvik::Voxel& cell = work.Blocks[std::size_t(i)];
                    cell.active = !cell.active;
                    cell.color = glm::vec4(float(i % 7) / 7.0f, 0.25f, 0.0f, 255.0f);
                }
                // Starts empty, so the first build converts the changed grid whole. What is under
                // test is the second build, which can work from the cells reported below.
                Trelvik::GridConversion kept;
                ASSERT_TRUE(Build(kind, work, parallel, false, &kept));
                for (const auto& [i, cell] : changed) {
                    work.Blocks[std::size_t(i)] = cell;
                    // A conversion learns of writes only through this call. A cell written without
                    // it would stay in the kept grid as it was, and the mesh would show the old
                    // cell.
                    kept.Changed(i);
                }
                // With 6000 colours the conversion has run out of keys and cannot be patched, so
                // it answers false. The build after it must still give the right mesh, by
                // converting everything.
                EXPECT_EQ(kept.KeepsUpWith(work), !c.cellGrid);
                const auto mesh = Build(kind, work, parallel, false, &kept);
                ASSERT_TRUE(mesh);
                if (parallel) {
                    EXPECT_EQ(QuadsOf(*mesh), want);
                    continue;
                }
                EXPECT_TRUE(SameBits(mesh->Vertices(), safe->Vertices()));
                EXPECT_TRUE(SameBits(mesh->Indices(), safe->Indices()));
                EXPECT_TRUE(SameBits(mesh->Colors(), safe->Colors()));
                EXPECT_TRUE(SameBits(mesh->Normals(), safe->Normals()));
            }
        }
    }
}

// The kept conversions live through all ten rounds, so an error left by one round would be carried
// into the next and show there. The fresh build in each round has no such past and serves as the
// yardstick.
TEST_F(VoxelBuilders, RebuildsFromTheKeptConversionGiveWhatFreshBuildsGive) {
    // Rounds of blasts, filled holes, recoloured cells, new colours and, once, more colours than
    // keys (the kept conversion gives up and converts whole, then keeps up again); after each round
    // every builder's rebuild from its kept conversion matches a fresh build bit for bit.
    const glm::ivec3 size(48, 40, 36); // converted in slabs
    std::mt19937 rng(23);
    VoxelData grid = fixtures::ToVoxelData(fixtures::RandomCells(rng, size, 0.6, 6), size);
    const int cells = grid.Blocks.Length();
    std::uniform_int_distribution<int> anyCell(0, cells - 1);
    Trelvik::GridConversion kept[3];
    // Every edit in the rounds goes through here, so the grid and the three conversions hear of
    // the same cells. Writing to the grid directly would leave them behind.
    auto write = [&](int i, const Trelvik::Voxel& cell) {
        grid.Blocks[std::size_t(i)] = cell;
        for (auto& k : kept) k.Changed(i);
    };
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round > 0) {
            const int centre = anyCell(rng);
            // Undoes the index x + 48 * (y + 40 * z). For 5000: x = 5000 % 48 = 8, y = 104 % 40 =
            // 24, z = 5000 / 1920 = 2, and back again 8 + 48 * (24 + 80) = 5000.
            const glm::ivec3 c(centre % size.x, centre / size.x % size.y, centre / (size.x * size.y));
            // Rounds 2, 5 and 8 fill the cube; the others empty it.
            const bool fill = round % 3 == 2;
            // A cube of up to 7 x 7 x 7 = 343 cells, cut off at the grid's faces so that no index
            // leaves the grid or wraps into the next row.
            for (int z = std::max(0, c.z - 3); z <= std::min(size.z - 1, c.z + 3); ++z)
                for (int y = std::max(0, c.y - 3); y <= std::min(size.y - 1, c.y + 3); ++y)
                    for (int x = std::max(0, c.x - 3); x <= std::min(size.x - 1, c.x + 3); ++x) {
                        const int i = x + size.x * (y + size.y * z);
                        write(i, fill ? Trelvik::Voxel(glm::vec4(200, 10, 10, 255), true)
                                      : Trelvik::Voxel(glm::vec4(0, 0, 0, 1), false));
                    }
            // The cell is read at one random place and written at another, so its solid or empty
            // state moves along with the new colour. Green is round / 10, which brings in up to
            // four new colours a round.
            for (int n = 0; n < 40; ++n) { // recoloured cells, some in colours the grid never had
                Trelvik::Voxel cell = grid.Blocks[std::size_t(anyCell(rng))];
                cell.color = glm::vec4(float(n % 4) / 4.0f, float(round) / 10.0f, 0.5f, 255.0f);
                write(anyCell(rng), cell);
            }
            // 2100 distinct colours, since red is n, against 2047 keys. The largest index, 2099 *
            // 7 = 14693, is below the 69120 cells, so no cell is written twice and no colour of
            // this loop overwrites another.
            if (round == 5)
                for (int n = 0; n < 2100; ++n)
                    write(n * 7 % cells, Trelvik::Voxel(glm::vec4(n, n / 256, 3, 255), true));
            // The same cells as in round 5, now in one colour, which brings the grid back under
            // the key limit. The build of this round converts it whole, and from round 8 on the
            // conversion must keep up again.
            if (round == 7)
                for (int n = 0; n < 2100; ++n)
                    write(n * 7 % cells, Trelvik::Voxel(glm::vec4(9, 9, 9, 255), true));
        }
        for (int k = 0; k < 3; ++k) {
            const Kind kind = AllKinds[k];
            // Round 0 is left out because nothing has been converted yet. Round 5 is still
            // checked: the question is asked before that round's build, when the conversion made
            // in round 4 is the one being held.
            if (round > 0 && round != 6 && round != 7) { // 6, 7: past the keys since round 5
                EXPECT_TRUE(kept[k].KeepsUpWith(grid)) << Name(kind);
            }
            const auto fresh = Build(kind, grid);
            const auto rebuilt = Build(kind, grid, false, false, &kept[k]);
            ASSERT_TRUE(fresh && rebuilt) << Name(kind);
            EXPECT_TRUE(SameBits(rebuilt->Vertices(), fresh->Vertices())) << Name(kind);
            EXPECT_TRUE(SameBits(rebuilt->Indices(), fresh->Indices())) << Name(kind);
            EXPECT_TRUE(SameBits(rebuilt->Colors(), fresh->Colors())) << Name(kind);
            EXPECT_TRUE(SameBits(rebuilt->UVs(), fresh->UVs())) << Name(kind);
            EXPECT_TRUE(SameBits(rebuilt->Normals(), fresh->Normals())) << Name(kind);
            if (kind != Kind::Safe) {
                // Nothing was written since the build just above, so this one starts from a
                // conversion that is already up to date and checks that parallel jobs can read it
                // too.
                const auto spread = Build(kind, grid, true, false, &kept[k]);
                ASSERT_TRUE(spread) << Name(kind);
                EXPECT_EQ(QuadsOf(*spread), QuadsOf(*fresh)) << Name(kind) << " parallel";
            }
        }
    }
    // A grid replaced whole is converted whole.
    grid = fixtures::ToVoxelData(fixtures::RandomCells(rng, size, 0.3, 4), size);
    // No Changed call announces the swap. The conversion has to notice by itself that the grid it
    // is handed is not the one it was made from.
    EXPECT_FALSE(kept[0].KeepsUpWith(grid));
    EXPECT_TRUE(SameBits(Build(Kind::Normal, grid, false, false, &kept[0])->Vertices(),
                         Build(Kind::Normal, grid)->Vertices()));
}

// Covers the rule that lets a build run while the grid is edited: a conversion some job still
// reads is left as it is and a copy takes the changes; once no job reads it, it is changed in
// place.
TEST(VoxelConversion, AKeptConversionStillReadByAJobIsCopiedNotChanged) {
    const glm::ivec3 size(16, 16, 16);
    std::mt19937 rng(4);
    VoxelData grid = fixtures::ToVoxelData(fixtures::RandomCells(rng, size, 0.5, 3), size);
    Trelvik::GridConversion kept;
    const auto first = kept.Prepare(grid);
    // A copy of the words, taken before the edits, to show afterwards that the first grid was left
    // alone.
    const std::vector<std::uint64_t> bits(first->natural.get(),
                                          first->natural.get() + Trelvik::GreedyMesher::NaturalWords(size));
    std::atomic<bool> go{false};
    // Stands in for a mesher that is still running: it spins until `go` is set. It holds `go` by
    // reference, so the test must not return before the job has ended; that is why the checks up
    // to `go = true` are EXPECT and not ASSERT.
    engine::JobHandle reading = engine::jobs::Schedule(
        [&](int) {
            while (!go.load()) std::this_thread::yield();
        },
        1);
    kept.ReadBy(reading);
    // A second build of the unchanged grid shares it; its job ends at once, the first one's has not.
    EXPECT_EQ(kept.Prepare(grid).get(), first.get());
    engine::JobHandle quick = engine::jobs::Schedule([](int) {}, 1);
    quick.Complete();
    // Reporting a second reader must not make the conversion forget the first. If only the latest
    // handle were kept, this finished job would make the grid look free and the edits below would
    // reach the job still running.
    kept.ReadBy(quick);
    // The first 64 cells are four rows of 16 in layer 0; flipping them must show in the first word
    // of the new grid.
    for (int i = 0; i < 64; ++i) {
        grid.Blocks[std::size_t(i)].active = !grid.Blocks[std::size_t(i)].active;
        kept.Changed(i);
    }
    const auto second = kept.Prepare(grid);
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), first->natural.get()))
        << "the running job's grid changed";
    EXPECT_NE(second->natural[0], first->natural[0]);
    // Must come before Complete, which would otherwise wait forever for a job that waits for this
    // flag.
    go = true;
    reading.Complete();
    // `second` is still held by this test, so the expected answer shows that a running reader, not
    // another owner of the pointer, is what forces a copy.
    grid.Blocks[100].active = !grid.Blocks[100].active;
    kept.Changed(100);
    EXPECT_EQ(kept.Prepare(grid).get(), second.get()) << "no job reads it: changed in place";
}

TEST_F(VoxelBuilders, QuadNormalsAreThoseOfTheWholeMeshPass) {
    // The builders take the per-quad normals shortcut; it must give the general pass's bits, signed
    // zeros included, on merged quads of every size and facing.
    std::mt19937 rng(17);
    const glm::ivec3 size(23, 17, 30);
    const VoxelData grid = fixtures::ToVoxelData(fixtures::RandomCells(rng, size, 0.6, 2), size);
    // Given the built mesh's own vertices and indices, so that the normals are the one thing that
    // can differ.
    engine::Mesh general;
    general.SetIndexFormat(engine::IndexFormat::UInt32);
    for (Kind kind : AllKinds) { // each lays the quads and their normals out in its own code
        SCOPED_TRACE(Name(kind));
        const auto built = Build(kind, grid);
        ASSERT_TRUE(built);
        general.SetVertices(std::span<const glm::vec3>(built->Vertices()));
        ASSERT_TRUE(general.SetIndices(std::span<const std::uint32_t>(built->Indices())));
        general.RecalculateNormals();
        EXPECT_TRUE(SameBits(general.Normals(), built->Normals()));
    }
    const auto mesh = Build(Kind::Safe, grid);
    ASSERT_TRUE(mesh);
    // A layout that is not separate quads falls back to the general pass.
    general.SetIndices(std::span<const std::uint32_t>(mesh->Indices().data() + 6, 6));
    // Six indices for many vertices do not match the four-to-six layout. The ones kept are the
    // second quad's, so vertex 4 still gets its normal, while vertex 0 belongs to no triangle and
    // stays zero. The vertices are those of the loop's last pass, which was Safe, and so match
    // `mesh`.
    general.RecalculateQuadNormals();
    ASSERT_EQ(general.Normals().size(), mesh->Vertices().size());
    EXPECT_EQ(general.Normals()[0], glm::vec3(0.0f));
    EXPECT_EQ(general.Normals()[4], mesh->Normals()[4]);
}

TEST_F(VoxelBuilders, ThePackedFormABuildHandsOverIsWhatPackingTheMeshGives) {
    // Big enough to be laid out and packed in several runs on every worker.
    std::mt19937 rng(29);
    const glm::ivec3 size(48, 48, 40);
    auto cells = fixtures::RandomCells(rng, size, 0.5, 8);
    // For example 0.5 becomes round(2.0) / 255 = 2/255. Alpha is set to 255, as the grid stores
    // it.
    for (TempBlock& cell : cells) // colours in whole 1/255 steps, as VOX palettes give them
        cell.color = glm::vec4(glm::round(glm::vec3(cell.color) * 4.0f) / 255.0f, 255.0f);
    const VoxelData grid = fixtures::ToVoxelData(cells, size);
    for (Kind kind : AllKinds) {
        SCOPED_TRACE(Name(kind));
        const auto built = Build(kind, grid, true, true);
        ASSERT_TRUE(built);
        // More than 196608 vertices, or 49152 quads, so that the packed form has several runs to
        // compare and not just one.
        ASSERT_GT(built->VertexCount(), 3 * 65536);
        // Borrowed from the mesh and dropped when the mesh changes, so every use of this pointer
        // has to come before the SetBounds call below.
        const engine::PackedMesh* handed = built->PackedForm();
        ASSERT_NE(handed, nullptr);
        // The same arrays in a mesh that packs them itself, normals made the usual way.
        engine::Mesh plain;
        plain.SetIndexFormat(engine::IndexFormat::UInt32);
        plain.SetVertices(std::span<const glm::vec3>(built->Vertices()));
        ASSERT_TRUE(plain.SetIndices(std::span<const std::uint32_t>(built->Indices())));
        ASSERT_TRUE(plain.SetColors(std::span<const glm::vec4>(built->Colors())));
        ASSERT_TRUE(plain.SetUVs(std::span<const glm::vec2>(built->UVs())));
        plain.RecalculateQuadNormals();
        engine::PackedMesh want;
        ASSERT_TRUE(engine::PackedMesh::Pack(plain, want));
        EXPECT_EQ(handed->offset, want.offset);
        EXPECT_EQ(handed->alphaScale, want.alphaScale);
        ASSERT_EQ(handed->vertices.size(), want.vertices.size());
        EXPECT_EQ(std::memcmp(handed->vertices.data(), want.vertices.data(),
                              want.vertices.size() * sizeof(engine::PackedMesh::Vertex)),
                  0);
        EXPECT_EQ(handed->indices, want.indices);
        ASSERT_EQ(handed->runs.size(), want.runs.size());
        for (std::size_t r = 0; r < want.runs.size(); ++r) {
            EXPECT_EQ(handed->runs[r].firstVertex, want.runs[r].firstVertex);
            EXPECT_EQ(handed->runs[r].firstIndex, want.runs[r].firstIndex);
            EXPECT_EQ(handed->runs[r].indexCount, want.runs[r].indexCount);
        }
        EXPECT_TRUE(SameBits(built->Normals(), plain.Normals())); // made on this first read
        plain.RecalculateBounds();
        EXPECT_EQ(built->GetBounds().center, plain.GetBounds().center);
        EXPECT_EQ(built->GetBounds().extents, plain.GetBounds().extents);
        // Any change leaves the packed form behind: the renderer packs the mesh as it then stands.
        built->SetBounds(built->GetBounds());
        // The bounds put back were the ones the mesh already had: the call itself counts as a
        // change, whether or not a value differs.
        EXPECT_EQ(built->PackedForm(), nullptr);
    }
}

TEST_F(VoxelBuilders, ReusedBuffersFromABiggerBuildLeaveNothingBehind) {
    // Large freed job buffers are reused: a dense build leaves dirty memory that a sparser build of
    // the same size must fully overwrite.
    std::mt19937 rng(11);
    const glm::ivec3 size(40, 40, 40); // big enough for the buffers to be kept for reuse
    const auto dense = fixtures::RandomCells(rng, size, 0.7, 6);
    const auto sparse = fixtures::RandomCells(rng, size, 0.05, 2);
    for (Kind kind : AllKinds) {
        SCOPED_TRACE(Name(kind));
        // The mesh is dropped straight away. What matters is that the builder inside Build has
        // handed its buffers back, full of the dense grid's data, before the sparse build asks for
        // some.
        ASSERT_TRUE(Build(kind, fixtures::ToVoxelData(dense, size)));
        const auto mesh = Build(kind, fixtures::ToVoxelData(sparse, size));
        ASSERT_TRUE(mesh);
        const auto expected = reference::MeshAll(sparse, size);
        ASSERT_EQ(mesh->VertexCount(), static_cast<int>(4 * expected.size()));
        // The count is checked exactly and the positions by sampling one quad in 97. Quad q can be
        // compared directly because a one-worker build keeps the plain mesher's order.
        for (std::size_t q = 0; q < expected.size(); q += 97)
            EXPECT_EQ(mesh->Vertices()[4 * q], expected[q].bottomLeft) << "quad " << q;
    }
}

TEST_F(VoxelBuilders, ARebuildIntoTheArraysOfTheMeshBeforeIsTheSameMesh) {
    // A dropped mesh's arrays serve the next build, holding the old mesh's values: a rebuild with a
    // few cells less must overwrite every element, normals included.
    std::mt19937 rng(5);
    const glm::ivec3 size(40, 40, 40); // arrays big enough for the pool to keep
    auto cells = fixtures::RandomCells(rng, size, 0.5, 4);
    const VoxelData before = fixtures::ToVoxelData(cells, size);
    // `before` has already been made from the cells, so clearing every seventh one affects `after`
    // alone.
    for (std::size_t i = 0; i < cells.size(); i += 7) cells[i].active = false;
    const VoxelData after = fixtures::ToVoxelData(cells, size);
    for (Kind kind : AllKinds) {
        SCOPED_TRACE(Name(kind));
        // Empties the pool so that the yardstick mesh cannot itself be built in used arrays.
        engine::MeshArrayPool::ReleaseAll();
        const auto fresh = Build(kind, after);
        ASSERT_TRUE(fresh);
        const std::vector<glm::vec3> vertices = fresh->Vertices(), normals = fresh->Normals();
        const std::vector<std::uint32_t> indices = fresh->Indices();
        const std::vector<glm::vec4> colors = fresh->Colors();
        const std::vector<glm::vec2> uvs = fresh->UVs();
        // `fresh` stays alive through the pass and keeps its own arrays, so what the pool holds
        // now comes from this mesh with its different values. If `fresh` were dropped first, the
        // rebuild could be handed arrays that already held the right answer.
        ASSERT_TRUE(Build(kind, before)); // dropped at once: its arrays go to the pool
        EXPECT_GT(engine::MeshArrayPool::HeldBytes(), 0u);
        const auto rebuilt = Build(kind, after);
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(rebuilt->Vertices(), vertices);
        EXPECT_EQ(rebuilt->Indices(), indices);
        EXPECT_EQ(rebuilt->Colors(), colors);
        EXPECT_EQ(rebuilt->UVs(), uvs);
        EXPECT_TRUE(SameBits(rebuilt->Normals(), normals));
    }
    // The meshes of the last pass went out of scope with the loop, so their arrays are in the pool
    // by now and are released too.
    engine::MeshArrayPool::ReleaseAll();
    EXPECT_EQ(engine::MeshArrayPool::HeldBytes(), 0u);
}

TEST_F(VoxelBuilders, ParallelSchedulingGivesTheSameQuads) {
    std::mt19937 rng(11);
    const glm::ivec3 size(40, 40, 40);
    const VoxelData grid = fixtures::ToVoxelData(fixtures::RandomCells(rng, size, 0.5, 8), size);
    const auto want = QuadsOf(*Build(Kind::Safe, grid));
    for (Kind kind : {Kind::Normal, Kind::Fast}) {
        const auto mesh = Build(kind, grid, true);
        ASSERT_TRUE(mesh) << Name(kind);
        EXPECT_EQ(QuadsOf(*mesh), want) << Name(kind);
    }
}

TEST(VoxelConversion, SlabsOnAllWorkersGiveWhatOnePassGives) {
    // 48^3 is split into slabs of layers, converted side by side with a palette each and merged.
    const glm::ivec3 size(48, 48, 48);
    // By TempBlock's comparison a colour with a NaN in it equals nothing, itself included, so a
    // palette lookup by equality can never find it again.
    const glm::vec4 nan(std::nanf(""), 0, 0, 255);
    struct Case {
        const char* name;
        std::function<TempBlock(int, int, int)> cell;
    };
    std::mt19937 rng(17);
    const auto random = fixtures::RandomCells(rng, size, 0.5, 8);
    const Case cases[] = {
        {"random colours, some nearly equal",
         [&](int x, int y, int z) { return random[x + size.x * (y + size.y * z)]; }},
        {"colours first met in another order in every layer",
         [](int x, int, int z) {
             // Red starts at 0 in layer 0, at 0.25 in layer 1 and at 0.5 in layer 2, so slabs
             // number the same five colours differently and the merge has to renumber their keys.
             return Solid({float((x + z) % 5) / 4.0f, 0.5f, 0, 255});
         }},
        {"every slab within the key palette, all of them past it",
         [](int x, int y, int z) {
             // A layer has 47 reds and shares none with other layers, which makes 48 * 47 = 2256
             // in the whole grid. That is past the 2047 keys although a slab of a few layers stays
             // far below, so the limit has to be checked again when the palettes are merged.
             return (x + y) % 3 ? Solid({float(z * 47 + x % 47) / 4096.0f, 0, 0, 255}) : TempBlock{};
         }},
        {"a colour that is not even close to itself",
         [&](int x, int y, int z) {
             return (x * y + z) % 97 == 0 ? Solid(nan) : Solid({0, 1, 0, 255});
         }},
    };
    auto convert = [&](const VoxelData& grid, bool parallel, std::vector<TempBlock>& cells,
                       Trelvik::PreparedGrid& prep) {
        // With the same garbage under both runs, a cell that one run writes and the other skips
        // shows up in the comparison of the cells.
        cells.assign(std::size_t(size.x) * size.y * size.z, Solid({9, 9, 9, 9})); // garbage to overwrite
        Trelvik::MeshAssembly::WriteCells(grid, cells, &prep, nullptr, parallel);
    };
    for (const Case& c : cases) {
        for (bool shortBlocks : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (shortBlocks ? ", blocks end early" : ""));
            VoxelData grid = fixtures::ToVoxelData(Cells(size, c.cell), size);
            // Two thirds of 110592 is 73728 cells, exactly 32 of the 48 layers. The last 16 layers
            // have no blocks at all and must come out empty in both runs.
            if (shortBlocks)
                grid.Blocks = Trelvik::VoxelArray(std::vector<Trelvik::Voxel>(
                    grid.Blocks.begin(), grid.Blocks.begin() + grid.Blocks.size() * 2 / 3));
            std::vector<TempBlock> oneCells, slabCells;
            Trelvik::PreparedGrid one, slabs;
            convert(grid, false, oneCells, one);
            convert(grid, true, slabCells, slabs);
            ASSERT_TRUE(std::memcmp(oneCells.data(), slabCells.data(), oneCells.size() * sizeof(TempBlock)) ==
                        0);
            for (int d = 0; d < 3; ++d) {
                // Each axis has its own bit layout and so its own length; the comparison takes 8
                // bytes a word.
                const std::size_t words = d == 0   ? Trelvik::GreedyMesher::XWords(size)
                                          : d == 1 ? Trelvik::GreedyMesher::YWords(size)
                                                   : Trelvik::GreedyMesher::NaturalWords(size);
                EXPECT_EQ(std::memcmp(one.Layers(d), slabs.Layers(d), words * 8), 0) << "axis " << d;
            }
            ASSERT_EQ(one.keyed, slabs.keyed);
            EXPECT_EQ(one.separable, slabs.separable);
            EXPECT_EQ(one.exact, slabs.exact);
            // Without keys there is no palette to check. The two runs' keys are not compared with
            // each other; what is checked below is that the slabs' keys are consistent among
            // themselves.
            if (!slabs.keyed) continue;
            // Every solid cell's key names its own colour bits, and one colour has one key.
            std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>, std::uint16_t>
                keyOf;
            for (std::size_t i = 0; i < slabCells.size(); ++i) {
                if (!slabCells[i].active) continue;
                const std::uint16_t key = slabs.keys[i];
                ASSERT_EQ(std::memcmp(&slabs.palette[key], &slabCells[i].color, sizeof(glm::vec4)), 0) << i;
                // The colour's bits serve as the map key. Floats would not do: a NaN breaks the
                // ordering a map needs, and 0.0 and -0.0 would fall together.
                std::uint32_t b[4];
                std::memcpy(b, &slabCells[i].color, sizeof b);
                // emplace leaves an existing entry alone, so `it` holds the key first seen for
                // this colour and a later cell with another key fails. Together with the palette
                // check above, colours and keys match one to one.
                const auto [it, added] = keyOf.emplace(std::tuple(b[0], b[1], b[2], b[3]), key);
                ASSERT_EQ(it->second, key) << i;
            }
        }
    }
    // Built in parallel mode (conversion included), the meshes hold the quads of one pass.
    std::mt19937 rng2(3);
    const VoxelData grid = fixtures::ToVoxelData(fixtures::RandomCells(rng2, size, 0.3, 6), size);
    const auto want = QuadsOf(*Build(Kind::Safe, grid));
    for (Kind kind : {Kind::Normal, Kind::Fast})
        EXPECT_EQ(QuadsOf(*Build(kind, grid, true)), want) << Name(kind);
}

// An empty grid is a success with nothing to draw: the builders return a mesh without vertices,
// not the null that stands for a failed build.
TEST_F(VoxelBuilders, EmptyGridGivesAnEmptyMesh) {
    const glm::ivec3 size(4, 4, 4);
    const VoxelData grid =
        fixtures::ToVoxelData(Cells(size, [](int, int, int) { return TempBlock{}; }), size);
    for (Kind kind : AllKinds) {
        const auto mesh = Build(kind, grid);
        ASSERT_TRUE(mesh) << Name(kind);
        EXPECT_EQ(mesh->VertexCount(), 0) << Name(kind);
        EXPECT_TRUE(mesh->Indices().empty()) << Name(kind);
    }
}

TEST_F(VoxelBuilders, SingleCellOverflowsTheQuadBuffer) {
    // One cell needs 6 quads; the callers' capacity for one cell is 3. The Safe builder has no limit.
    const glm::ivec3 size(1, 1, 1);
    const VoxelData grid = fixtures::ToVoxelData(Cells(size,
                                                       [](int, int, int) {
                                                           return Solid({1, 0, 0, 255});
                                                       }),
                                                 size);
    const auto safe = Build(Kind::Safe, grid);
    ASSERT_TRUE(safe);
    // Six faces of four vertices are 24, and two triangles a face make 36 indices.
    EXPECT_EQ(safe->VertexCount(), 24);
    EXPECT_EQ(safe->Indices().size(), 36u);
    EXPECT_EQ(safe->Colors().size(), 24u);
    EXPECT_EQ(safe->UVs().size(), 24u);
    // A cell is centred on its grid position, so cell (0, 0, 0) reaches from -0.5 to 0.5 on each
    // axis.
    EXPECT_EQ(safe->GetBounds().center, glm::vec3(0.0f));
    EXPECT_EQ(safe->GetBounds().extents, glm::vec3(0.5f));
    for (std::size_t i = 0; i < 24; ++i) {
        // Each vertex normal is its face's outward axis.
        const glm::vec3 n = safe->Normals()[i];
        EXPECT_FLOAT_EQ(glm::dot(n, n), 1.0f);
        // Works because the cube is centred on the origin: a vertex lies on the outer side of its
        // face, so an outward normal gives a positive product and an inward one a negative.
        EXPECT_GT(glm::dot(n, safe->Vertices()[i]), 0.0f);
    }

    for (Kind kind : {Kind::Normal, Kind::Fast}) {
        engine::LogCapture capture;
        Trelvik::MeshBuilder normal;
        Trelvik::MeshBuilderParallel fast;
        std::shared_ptr<engine::Mesh> mesh;
        if (kind == Kind::Normal) {
            normal.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::TempJob, false);
            mesh = normal.GetVoxelObject(false);
        } else {
            fast.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::TempJob, false);
            mesh = fast.GetVoxelObject(false);
        }
        EXPECT_FALSE(mesh) << Name(kind);
        ASSERT_EQ(capture.Count(engine::LogLevel::Error), 1) << Name(kind);
        EXPECT_EQ(capture.Lines()[0].message,
                  "ERROR BUILDING MESH! \nThe mesher emitted 6 quads but the buffer holds 3")
            << Name(kind);
        // The failure already released the outputs: disposing (twice) frees nothing twice.
        EXPECT_EQ(JobAllocations::Live(Allocator::TempJob), 0);
        // One of the two builders was never started in this pass, so these calls also cover
        // Dispose on a builder that holds nothing.
        normal.Dispose();
        normal.Dispose();
        fast.Dispose();
        fast.Dispose();
        EXPECT_EQ(JobAllocations::Live(Allocator::TempJob), 0);
    }
}

TEST_F(VoxelBuilders, IndexFormatFollowsTheFlagUnless16BitsCannotAddressTheMesh) {
    const glm::ivec3 small(3, 2, 2);
    // Colour changes along x, giving 0, 0.5 and 1, so faces do not merge across x and the mesh has
    // more than one quad a side.
    const VoxelData grid = fixtures::ToVoxelData(Cells(small,
                                                       [](int x, int, int) {
                                                           return Solid({x * 0.5f, 0, 0, 255});
                                                       }),
                                                 small);
    for (Kind kind : AllKinds) {
        const auto m16 = Build(kind, grid, false, false);
        const auto m32 = Build(kind, grid, false, true);
        ASSERT_TRUE(m16 && m32) << Name(kind);
        EXPECT_EQ(m16->GetIndexFormat(), engine::IndexFormat::UInt16) << Name(kind);
        EXPECT_EQ(m32->GetIndexFormat(), engine::IndexFormat::UInt32) << Name(kind);
        // The format changes how the indices are stored for drawing, not their values.
        EXPECT_EQ(m16->Indices(), m32->Indices()) << Name(kind);
    }

    // A 20^3 checkerboard: 4000 lone cells, 24000 quads (exactly the 3-per-cell capacity), 96000 vertices.
    const glm::ivec3 size(20, 20, 20);
    const VoxelData board =
        fixtures::ToVoxelData(Cells(size,
                                    [](int x, int y, int z) {
                                        return (x + y + z) % 2 ? Solid({0, 1, 0, 255}) : TempBlock{};
                                    }),
                              size);
    for (Kind kind : AllKinds) {
        engine::LogCapture capture;
        const auto mesh = Build(kind, board, false, false);
        ASSERT_TRUE(mesh) << Name(kind);
        EXPECT_EQ(mesh->VertexCount(), 96000) << Name(kind);
        EXPECT_EQ(mesh->GetIndexFormat(), engine::IndexFormat::UInt32) << Name(kind);
        // 95999 is past 65535, the largest value 16 bits can hold. The flag asked for 16-bit
        // indices, so the builder must override it, and say so with one warning.
        EXPECT_EQ(*std::max_element(mesh->Indices().begin(), mesh->Indices().end()), 95999u) << Name(kind);
        EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1) << Name(kind);
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "96000 vertices")) << Name(kind);
    }
}

TEST_F(VoxelBuilders, GetVoxelObjectRightAfterStartWaitsForTheWholeMesh) {
    std::mt19937 rng(3);
    const glm::ivec3 size(48, 48, 48);
    const auto cells = fixtures::RandomCells(rng, size, 0.3, 2);
    const VoxelData grid = fixtures::ToVoxelData(cells, size);
    // Counted by the plain mesher, so a mesh taken too early, with part of the quads still to
    // come, falls short of it.
    const int vertices = static_cast<int>(4 * reference::MeshAll(cells, size).size());
    for (Kind kind : AllKinds) {
        for (bool parallel : {false, true}) {
            const auto mesh = Build(kind, grid, parallel);
            ASSERT_TRUE(mesh) << Name(kind);
            EXPECT_EQ(mesh->VertexCount(), vertices) << Name(kind) << " parallel " << parallel;
        }
    }
}

TEST_F(VoxelBuilders, DisposeWaitsForARunningJobAndIsSafeToRepeat) {
    std::mt19937 rng(8);
    const glm::ivec3 size(64, 64, 64);
    const VoxelData grid = fixtures::ToVoxelData(fixtures::RandomCells(rng, size, 0.5, 8), size);
    {
        Trelvik::MeshBuilderSafe safe;
        safe.StartMeshDrawing(grid, Allocator::Persistent);
        // Counted right after the start, while the outputs are allocated and not yet taken. The
        // three blocks of this test use different allocators, so each count covers one builder.
        EXPECT_EQ(JobAllocations::Live(Allocator::Persistent),
                  4); // four lists; eight colours need no cell grid
        EXPECT_EQ(JobAllocations::Live(Allocator::TempJob), 0);
        safe.Dispose(); // while the job runs: must complete it before freeing
        EXPECT_TRUE(safe.IsCompleted());
        EXPECT_EQ(JobAllocations::LiveTotal(), 0);
        safe.Dispose();
        EXPECT_EQ(JobAllocations::LiveTotal(), 0);
    }
    {
        Trelvik::MeshBuilderParallel fast;
        fast.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::TempJob, true);
        EXPECT_EQ(JobAllocations::Live(Allocator::TempJob), 2); // quads and the counter
        fast.Dispose();
        EXPECT_TRUE(fast.IsCompleted());
        EXPECT_EQ(JobAllocations::LiveTotal(), 0);
    }
    {
        // Dropped without Dispose, mid-build: the destructor completes and releases.
        Trelvik::MeshBuilder normal;
        // The block's end is the point of this case: no mesh is taken and nothing is disposed, so
        // the destructor alone has to wait for the job and free both buffers.
        normal.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Temp, false);
        EXPECT_EQ(JobAllocations::Live(Allocator::Temp), 2);
    }
    EXPECT_EQ(JobAllocations::LiveTotal(), 0);
}

TEST_F(VoxelBuilders, MisuseIsRefusedWithoutCrashOrLeak) {
    const glm::ivec3 size(2, 1, 1);
    VoxelData grid = fixtures::ToVoxelData(Cells(size,
                                                 [](int, int, int) {
                                                     return Solid({0, 0, 1, 255});
                                                 }),
                                           size);
    {
        // Taking a mesh after Dispose, or before any start.
        engine::LogCapture capture;
        Trelvik::MeshBuilderSafe safe;
        EXPECT_FALSE(safe.GetVoxelObject(false));
        safe.StartMeshDrawing(grid, Allocator::Persistent);
        safe.Dispose();
        EXPECT_FALSE(safe.GetVoxelObject(false));
        Trelvik::MeshBuilder normal;
        EXPECT_FALSE(normal.GetVoxelObject(false));
        // One error for Safe before its start, one for Safe after Dispose and one for the Normal
        // builder that was never started.
        EXPECT_EQ(capture.Count(engine::LogLevel::Error), 3);
    }
    {
        // Starting twice releases the first build's buffers.
        Trelvik::MeshBuilder normal;
        normal.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Persistent, false);
        normal.StartMeshDrawing(grid, CallerIndexes(grid), Allocator::Persistent, false);
        // Two buffers, the quads and the counter, and not four: the second start has freed the
        // first pair.
        EXPECT_EQ(JobAllocations::Live(Allocator::Persistent), 2);
        ASSERT_TRUE(normal.GetVoxelObject(false));
        normal.Dispose();
    }
    {
        // A block array longer than its size: the extra cells are not meshed (and not written past).
        engine::LogCapture capture;
        // Shares the two cells of `grid` but claims a size of one, so a single cube of 6 quads is
        // expected.
        VoxelData longer(glm::ivec3(1, 1, 1), grid.Blocks);
        const auto mesh = Build(Kind::Safe, longer);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->VertexCount(), 24);
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "beyond its size"));
        // Shorter than its size: the missing cells are empty.
        VoxelData shorter(glm::ivec3(4, 1, 1), grid.Blocks);
        // Two blue cells side by side followed by two missing ones. The touching cells merge into
        // one box, so there are still 6 quads and 24 vertices.
        EXPECT_EQ(Build(Kind::Normal, shorter)->VertexCount(), 4 * 6);
    }
    {
        // A size whose cell count no grid may have is refused before anything is allocated.
        engine::LogCapture capture;
        VoxelData huge(glm::ivec3(70000, 70000, 70000), grid.Blocks);
        for (Kind kind : AllKinds) EXPECT_FALSE(Build(kind, huge)) << Name(kind);
        // One refusal from each of the three builders. The capacities passed along are already
        // capped by CallerIndexes, so the refusal has to come from the grid's size.
        EXPECT_EQ(capture.Count(engine::LogLevel::Error, "more than the 16777216"), 3);
    }
}

/// A mesher job that runs out of memory part-way, as a 256³ checkerboard does under a tight limit.
struct OutOfMemoryJob {
    // QuadBuildSteps is handed this job in place of a real mesher's and works on its members by
    // name, so the names and types here have to stay in step with what those steps use.
    engine::NativeArray<Trelvik::MeshQuad> quads;
    engine::NativeArray<int> quadIndex;
    engine::NativeArray<Trelvik::TempBlock> blocks;
    glm::ivec3 chunkSize{0};
    std::shared_ptr<const Trelvik::PreparedGrid> prepared;
    void Execute(int index) {
        // One index fails while the others return normally without adding a quad, so the build has
        // to report the error and not take the rest for an empty mesh.
        if (index == 1) throw std::bad_alloc();
    }
};

TEST(MeshBuilders, AJobThatThrowsEndsTheBuildWithTheErrorAndNoMesh) {
    const glm::ivec3 size(4, 4, 4);
    const VoxelData grid = fixtures::ToVoxelData(Cells(size,
                                                       [](int, int, int) {
                                                           return Solid({1, 0, 0, 255});
                                                       }),
                                                 size);
    for (bool parallel : {false, true}) {
        engine::LogCapture capture;
        OutOfMemoryJob job;
        engine::JobHandle handle;
        std::shared_ptr<Trelvik::QuadLayout> layout;
        Trelvik::QuadBuildSteps::Start(job, handle, layout, grid, CallerIndexes(grid), Allocator::TempJob,
                                       parallel, 3, 1, nullptr);
        // The exception is thrown inside a job and comes to light here: taking the mesh waits for
        // the job, logs the error and returns null, and nothing is thrown at the caller.
        EXPECT_FALSE(Trelvik::QuadBuildSteps::TakeMesh(job, handle, layout, false, nullptr)) << "no mesh";
        ASSERT_EQ(capture.Count(engine::LogLevel::Error), 1);
        // The second line is the exception's own what() text, whose wording the standard library
        // chooses.
        EXPECT_EQ(capture.Lines()[0].message, "ERROR BUILDING MESH! \nstd::bad_alloc");
        // The steps are driven directly, with no builder whose destructor would clean up, so the
        // test has to release the buffers itself. This must also work after a failed build.
        Trelvik::QuadBuildSteps::Release(job, handle, layout);
        EXPECT_EQ(JobAllocations::Live(Allocator::TempJob), 0);
    }
}

} // namespace
