// The three greedy mesher jobs: face and merge rules on small hand-made grids, the per-plane index map
// of the parallel job, the capacity rule, and a randomised comparison against the plain mesher.
#include "tests/voxel/mesh/MesherFixtures.h"
#include "tests/voxel/mesh/ReferenceMesher.h"
#include "voxel/mesh/MeshAssembly.h"
#include "voxel/mesh/VoxelRenderJob.h"
#include "voxel/mesh/VoxelRenderJobParallel.h"
#include "voxel/mesh/VoxelRenderJobSafe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include <glm/geometric.hpp>

namespace {

using fixtures::Cells;
using fixtures::Solid;
using Trelvik::MeshQuad;
using Trelvik::TempBlock;

// The two colours differ by 1 in the first and third components, far beyond the merge tolerance,
// so faces of a Red and a Blue cell must stay separate.
const glm::vec4 Red(1, 0, 0, 255), Blue(0, 0, 1, 255);

// What one quad job left behind. count can be larger than quads.size(), because the job goes on
// counting after its buffer is full.
struct QuadRun {
    int count = 0; ///< the job's counter
    // The stored quads in buffer order, copied out so that they outlive the job's native buffers.
    std::vector<MeshQuad> quads;
};

/// The job's cell buffer; with `prepared`, written as the builders write it, with the bits and keys.
template <class Job>
void GiveCells(Job& job, const std::vector<TempBlock>& cells, glm::ivec3 size, bool prepared) {
    // Without preparation the job gets nothing but the cells, so job.prepared keeps its default
    // value and the job has to work from the cells alone.
    if (!prepared) {
        job.blocks = fixtures::ToJobBuffer(cells);
        return;
    }
    // The buffer is sized from the cell list, and WriteCells then fills both it and the
    // PreparedGrid from the same voxel data, so the two describe the same grid. The grid is handed
    // to the job only once it is filled.
    job.blocks = engine::NativeArray<TempBlock>(static_cast<int>(cells.size()), engine::Allocator::TempJob);
    auto prep = std::make_shared<Trelvik::PreparedGrid>();
    Trelvik::MeshAssembly::WriteCells(fixtures::ToVoxelData(cells, size), job.blocks.AsSpan(), prep.get());
    job.prepared = prep;
}

// Runs one of the two quad jobs from buffer set-up to disposal and returns plain copies of its
// results. Both job types share the fields used here and differ only in what an index means: an
// axis for VoxelRenderJob, a single plane for VoxelRenderJobParallel.
template <class Job>
QuadRun RunQuadJob(const std::vector<TempBlock>& cells, glm::ivec3 size, int capacity, bool parallel,
                   bool prepared = false) {
    Job job;
    // The buffer length is the capacity the job has to respect; tests pass one that is too small
    // on purpose.
    job.quads = engine::NativeArray<MeshQuad>(capacity, engine::Allocator::TempJob);
    job.quadIndex = engine::NativeArray<int>(1, engine::Allocator::TempJob);
    GiveCells(job, cells, size, prepared);
    job.chunkSize = size;
    constexpr bool perPlane = std::is_same_v<Job, Trelvik::VoxelRenderJobParallel>;
    // An axis of n cells has n + 1 planes, numbered -1 to n - 1, because both outer boundaries
    // count. A 3 x 4 x 5 grid therefore needs 4 + 5 + 6 = 15 indices, which is the sum of the
    // sizes plus 3. The per-axis job needs just 3.
    const int count = perPlane ? size.x + size.y + size.z + 3 : 3;
    auto handle = parallel ? engine::jobs::ScheduleParallel(job, count, perPlane ? 64 : 1)
                           : engine::jobs::Schedule(job, count);
    // The counter and the quads may be read, and the buffers disposed, only after the job has
    // completed.
    handle.Complete();
    QuadRun run;
    run.count = job.quadIndex[0];
    // The counter may have run past the buffer, so the copy is clamped: with capacity 3 and a
    // count of 6, three quads are taken.
    run.quads.assign(job.quads.begin(), job.quads.begin() + std::min(run.count, capacity));
    job.quads.Dispose();
    job.quadIndex.Dispose();
    // GiveCells allocated this buffer, but releasing it falls to the function that ran the job.
    job.blocks.Dispose();
    return run;
}

// A mesh as flat lists: each quad contributes four vertices, four uvs, four colours and six
// triangle indices.
struct SafeRun {
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
};

/// With `intoArrays` the job lays the mesh out in its meshArrays vectors (as MeshBuilderSafe has it)
/// and its lists must stay empty.
SafeRun RunSafeJob(const std::vector<TempBlock>& cells, glm::ivec3 size, bool prepared = false,
                   bool intoArrays = false) {
    Trelvik::VoxelRenderJobSafe job;
    job.vertices = engine::NativeList<glm::vec3>(engine::Allocator::TempJob);
    job.triangles = engine::NativeList<int>(engine::Allocator::TempJob);
    job.uvs = engine::NativeList<glm::vec2>(engine::Allocator::TempJob);
    job.colors = engine::NativeList<glm::vec4>(engine::Allocator::TempJob);
    GiveCells(job, cells, size, prepared);
    job.modelSize = size;
    // The test keeps its own pointer to the arrays, so it can read them after the job has run.
    if (intoArrays) job.meshArrays = std::make_shared<Trelvik::MeshAssembly::Arrays>();
    engine::jobs::Schedule(job, 1).Complete();
    // The lists are copied before they are disposed below. In the meshArrays mode these copies
    // should be empty and are replaced by the mesh's contents.
    SafeRun run{{job.vertices.begin(), job.vertices.end()},
                {job.triangles.begin(), job.triangles.end()},
                {job.uvs.begin(), job.uvs.end()},
                {job.colors.begin(), job.colors.end()}};
    if (intoArrays) {
        EXPECT_TRUE(run.vertices.empty() && run.triangles.empty() && run.uvs.empty() && run.colors.empty());
        // Read through the mesh they become: the quad colours and corner UVs spelt out per vertex.
        const auto mesh = Trelvik::MeshAssembly::CreateMesh(std::move(*job.meshArrays), true);
        // Bringing the mesh into the same form as the lists lets callers check both output modes
        // against one expected layout.
        run = SafeRun{
            mesh->Vertices(), {mesh->Indices().begin(), mesh->Indices().end()}, mesh->UVs(), mesh->Colors()};
    }
    job.vertices.Dispose();
    job.triangles.Dispose();
    job.uvs.Dispose();
    job.colors.Dispose();
    job.blocks.Dispose();
    return run;
}

/// The Safe layout of a quad list, written out independently of the job.
SafeRun Layout(const std::vector<MeshQuad>& quads) {
    SafeRun r;
    for (const MeshQuad& q : quads) {
        // n is the index of the quad's first vertex, so it has to be read before the four corners
        // are appended. m is the normal, +1 or -1, and steers the winding below.
        const int n = static_cast<int>(r.vertices.size()), m = q.mask.normal;
        // With m = 1 the offsets from n are 0, 1, 3 and 3, 2, 0; with m = -1 they are 0, 3, 1 and
        // 3, 0, 2. Both split the quad along the diagonal 0-3, but the winding is reversed, so
        // opposite faces point opposite ways.
        for (int t : {n, n - m + 2, n + m + 2, n + 3, n + m + 1, n - m + 1}) r.triangles.push_back(t);
        // bottomRight comes second here, unlike in MeshQuad's constructor, which puts topRight at
        // offset 3, diagonally across from bottomLeft. The triangle offsets above depend on this
        // order.
        for (glm::vec3 p : {q.bottomLeft, q.bottomRight, q.topLeft, q.topRight}) r.vertices.push_back(p);
        for (int k = 0; k < 4; ++k) r.colors.push_back(q.mask.color);
        for (glm::vec2 uv : {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 0), glm::vec2(1, 1)})
            r.uvs.push_back(uv);
    }
    return r;
}

// Compares raw bytes instead of using ==, so two NaN colours with the same bits count as equal and
// even a difference in the sign of zero is noticed.
bool SameBits(const SafeRun& a, const SafeRun& b) {
    auto same = [](const auto& x, const auto& y) {
        // Sizes are compared first so that memcmp stays within both vectors, and empty vectors
        // skip it because their data() may be null.
        return x.size() == y.size() &&
               (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    return same(a.vertices, b.vertices) && same(a.triangles, b.triangles) && same(a.uvs, b.uvs) &&
           same(a.colors, b.colors);
}

/// Every job in one-worker mode, reading the cells alone and with the builders' prepared bits and
/// keys, checked against the plain mesher; returns the reference quads.
std::vector<MeshQuad> ExpectAllJobsMatchReference(const std::vector<TempBlock>& cells, glm::ivec3 size) {
    const auto expected = reference::MeshAll(cells, size);
    // The four spare slots leave room for surplus quads, so a job that emits too many is not cut
    // off at exactly the expected number.
    const int capacity = static_cast<int>(expected.size()) + 4;
    for (bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared grid" : "cells only");
        const auto axisJob = RunQuadJob<Trelvik::VoxelRenderJob>(cells, size, capacity, false, prepared);
        const auto planeJob =
            RunQuadJob<Trelvik::VoxelRenderJobParallel>(cells, size, capacity, false, prepared);
        EXPECT_EQ(axisJob.count, static_cast<int>(expected.size()));
        EXPECT_EQ(planeJob.count, static_cast<int>(expected.size()));
        // The count checks above don't stop the test, so the loop is bounded by the shortest of
        // the three lists. Quads are compared position by position: with one worker the jobs must
        // also reproduce the reference order.
        for (std::size_t i = 0; i < expected.size() && i < axisJob.quads.size() && i < planeJob.quads.size();
             ++i) {
            EXPECT_TRUE(fixtures::SameQuad(axisJob.quads[i], expected[i])) << "VoxelRenderJob quad " << i;
            EXPECT_TRUE(fixtures::SameQuad(planeJob.quads[i], expected[i]))
                << "VoxelRenderJobParallel quad " << i;
        }
        EXPECT_TRUE(SameBits(RunSafeJob(cells, size, prepared), Layout(expected)))
            << "VoxelRenderJobSafe lists";
        EXPECT_TRUE(SameBits(RunSafeJob(cells, size, prepared, true), Layout(expected)))
            << "VoxelRenderJobSafe mesh arrays";
    }
    // Callers use the returned quads to check hand-worked facts, which also guards against a
    // mistake shared by the reference and the jobs.
    return expected;
}

// With no solid cell there is no face on any plane, including the outer boundaries, so the counter
// must stay 0 and the vertex list empty.
TEST(VoxelMesher, EmptyGridGivesNothing) {
    const glm::ivec3 size(3, 2, 4);
    const auto cells = Cells(size, [](int, int, int) { return TempBlock{}; });
    EXPECT_TRUE(ExpectAllJobsMatchReference(cells, size).empty());
    EXPECT_EQ(RunQuadJob<Trelvik::VoxelRenderJob>(cells, size, 8, false).count, 0);
    EXPECT_TRUE(RunSafeJob(cells, size).vertices.empty());
}

TEST(VoxelMesher, SingleCellHasSixFacesTwoPerAxisInPlaneOrder) {
    const glm::ivec3 size(1, 1, 1);
    const auto cells = Cells(size, [](int, int, int) { return Solid(Red); });
    const auto quads = RunQuadJob<Trelvik::VoxelRenderJob>(cells, size, 8, false).quads;
    // An ASSERT, because the code below indexes six quads.
    ASSERT_EQ(quads.size(), 6u);
    // Axis x, plane -1 (the face looking toward -x, normal +1), then plane 0 (toward +x, normal -1).
    const MeshQuad expectedFirst(glm::vec3(-0.5f, -0.5f, -0.5f), glm::vec3(-0.5f, 0.5f, -0.5f),
                                 glm::vec3(-0.5f, 0.5f, 0.5f), glm::vec3(-0.5f, -0.5f, 0.5f),
                                 TempBlock{Red, 0, 1});
    EXPECT_TRUE(fixtures::SameQuad(quads[0], expectedFirst));
    // Quads come in pairs per axis, so q / 2 is the axis and the parity of q tells the side. For q
    // = 3 that is axis y, normal -1, at y = 0.5.
    const int normals[6] = {1, -1, 1, -1, 1, -1};
    const float planeAt[6] = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    for (int q = 0; q < 6; ++q) {
        // bottomLeft and topRight are opposite corners, so finding both at the same coordinate on
        // the axis shows that the quad lies flat in its plane.
        EXPECT_EQ(quads[q].mask.normal, normals[q]) << q;
        EXPECT_EQ(quads[q].bottomLeft[q / 2], planeAt[q]) << q;
        EXPECT_EQ(quads[q].topRight[q / 2], planeAt[q]) << q;
    }

    const SafeRun safe = RunSafeJob(cells, size);
    // Six quads give 6 x 4 = 24 vertices, colours and uvs, and 6 x 6 = 36 indices.
    EXPECT_EQ(safe.vertices.size(), 24u);
    EXPECT_EQ(safe.triangles.size(), 36u);
    EXPECT_EQ(safe.colors.size(), 24u);
    EXPECT_EQ(safe.uvs.size(), 24u);
    // Every triangle faces away from the solid cell (centred on the origin).
    for (std::size_t t = 0; t < safe.triangles.size(); t += 3) {
        const glm::vec3 a = safe.vertices[safe.triangles[t]], b = safe.vertices[safe.triangles[t + 1]],
                        c = safe.vertices[safe.triangles[t + 2]];
        // The cell is centred on the origin, so a triangle's centroid points outwards and must
        // agree with its winding normal. For the first triangle the edges are (0, 0, 1) and (0, 1,
        // 1), whose cross product is (-1, 0, 0); with the centroid at x = -0.5 the dot product is
        // 0.5.
        const glm::vec3 n = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3;
    }
}

// Two touching cells have 2 end faces and 4 sides. In one colour each side merges into a single
// quad, giving 2 + 4 = 6; in two colours each side stays split, giving 2 + 8 = 10. The face
// between the cells is absent in both cases, since solidity decides whether a face exists and
// colour only whether faces merge.
TEST(VoxelMesher, TwoCellsMergeByColourWithNoInnerFace) {
    struct Case {
        glm::vec4 second;
        std::size_t quads;
    };
    for (const Case& c : {Case{Red, 6}, Case{Blue, 10}}) {
        const glm::ivec3 size(2, 1, 1);
        const auto cells = Cells(size, [&](int x, int, int) { return Solid(x == 0 ? Red : c.second); });
        const auto quads = ExpectAllJobsMatchReference(cells, size);
        EXPECT_EQ(quads.size(), c.quads);
        for (const MeshQuad& q : quads) {
            // Cell centres lie at x = 0 and x = 1, so the shared plane is x = 0.5.
            EXPECT_FALSE(q.bottomLeft.x == 0.5f && q.topRight.x == 0.5f) << "face between the two cells";
            const glm::vec3 extent = q.topRight - q.bottomLeft;
            const float along = std::max({std::abs(extent.x), std::abs(extent.y), std::abs(extent.z)});
            // Quads whose corners share one x are the end faces, which stay 1 x 1 even when the
            // sides merge.
            if (c.quads == 6 && q.bottomLeft.x != q.topRight.x) {
                EXPECT_EQ(along, 2.0f) << "side face merged";
            }
            if (c.quads == 10) {
                EXPECT_EQ(along, 1.0f);
            }
        }
    }
}

TEST(VoxelMesher, RectangleGrowsAlongUFirstThenWholeRowsAlongV) {
    // Row y = 0 holds three cells, row y = 1 two: on the top plane (axis z, u = x, v = y) that is a
    // 3 x 1 rectangle and then a 2 x 1 one, not 2 x 2 plus 1 x 1.
    const glm::ivec3 size(3, 2, 1);
    const auto cells =
        Cells(size, [](int x, int y, int) { return y == 0 || x < 2 ? Solid(Red) : TempBlock{}; });
    const auto quads = ExpectAllJobsMatchReference(cells, size);
    std::vector<MeshQuad> top;
    // Cell z = 0 reaches from -0.5 to 0.5, so this test selects the upper faces of the single
    // layer.
    for (const MeshQuad& q : quads)
        if (q.bottomLeft.z == 0.5f && q.topRight.z == 0.5f) top.push_back(q);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].bottomLeft, glm::vec3(-0.5f, -0.5f, 0.5f));
    // topLeft is the far corner along u and bottomRight the far corner along v, so three cells
    // along x put topLeft at 2.5.
    EXPECT_EQ(top[0].topLeft, glm::vec3(2.5f, -0.5f, 0.5f));
    EXPECT_EQ(top[0].topRight, glm::vec3(2.5f, 0.5f, 0.5f));
    EXPECT_EQ(top[0].bottomRight, glm::vec3(-0.5f, 0.5f, 0.5f));
    EXPECT_EQ(top[1].bottomLeft, glm::vec3(-0.5f, 0.5f, 0.5f));
    // The leftover row covers x = 0 and 1 at y = 1, so it ends at (1.5, 1.5).
    EXPECT_EQ(top[1].topRight, glm::vec3(1.5f, 1.5f, 0.5f));
}

TEST(VoxelMesher, ToleranceMergesIntoTheStartColourAndOppositeFacesNeverMerge) {
    // Colours 1e-6 apart merge; the merged face keeps the colour of the cell it started at.
    const glm::vec4 nearRed = Red + glm::vec4(1e-6f, 0, 0, 0);
    const glm::ivec3 size(2, 1, 1);
    const auto cells = Cells(size, [&](int x, int, int) { return Solid(x == 0 ? Red : nearRed); });
    const auto quads = ExpectAllJobsMatchReference(cells, size);
    ASSERT_EQ(quads.size(), 6u);
    for (const MeshQuad& q : quads) {
        const bool endFace = q.bottomLeft.x == q.topRight.x;
        // The end face at x = 1.5 belongs to the second cell alone and rightly carries nearRed, so
        // it is left out. The other five start at the first cell and must be exactly Red, not
        // merely close to it.
        if (!endFace || q.bottomLeft.x < 0) {
            EXPECT_EQ(q.mask.color, Red);
        }
    }

    // Coplanar faces of one colour but opposite facing, side by side on plane z = 0.5.
    const glm::ivec3 size2(2, 1, 2);
    // Cell (0, 0, 0) shows its upper face on plane z = 0.5 and cell (1, 0, 1) its lower face, so
    // the two lie side by side with normals -1 and +1.
    const auto cells2 = Cells(size2, [](int x, int, int z) {
        return (x == 0 && z == 0) || (x == 1 && z == 1) ? Solid(Red) : TempBlock{};
    });
    int onPlane = 0;
    for (const MeshQuad& q : ExpectAllJobsMatchReference(cells2, size2)) {
        if (q.bottomLeft.z == 0.5f && q.topRight.z == 0.5f) {
            ++onPlane;
            // A merge across the two normals would make a quad two units wide.
            EXPECT_EQ(q.topLeft.x - q.bottomLeft.x, 1.0f);
        }
    }
    EXPECT_EQ(onPlane, 2);
}

// Neighbours outside the grid count as empty, so a solid cell at the edge still gets its outer
// face.
TEST(VoxelMesher, BoundaryPlanesCompareAgainstOutside) {
    // Only the last cell along x is solid: its faces sit on plane sx-2 (toward -x) and the outer
    // boundary plane sx-1 (toward +x).
    const glm::ivec3 size(3, 1, 1);
    const auto cells = Cells(size, [](int x, int, int) { return x == 2 ? Solid(Blue) : TempBlock{}; });
    const auto quads = ExpectAllJobsMatchReference(cells, size);
    ASSERT_EQ(quads.size(), 6u);
    // Plane p lies at coordinate p + 0.5: plane 1 at x = 1.5 and plane 2 at x = 2.5.
    EXPECT_EQ(quads[0].bottomLeft.x, 1.5f);
    EXPECT_EQ(quads[0].mask.normal, 1);
    EXPECT_EQ(quads[1].bottomLeft.x, 2.5f);
    EXPECT_EQ(quads[1].mask.normal, -1);
}

TEST(VoxelMesher, ParallelJobMapsEachIndexToOnePlane) {
    const glm::ivec3 size(3, 4, 5);
    using Job = Trelvik::VoxelRenderJobParallel;
    struct Case {
        int index, axis, plane;
    };
    // For this size indices 0 to 3 belong to x, 4 to 8 to y and 9 to 14 to z, so the cases hit the
    // first and last plane of each axis. Indices 15 and -1 fall just outside and must give axis
    // -1.
    for (const Case& c : {Case{0, 0, -1}, Case{3, 0, 2}, Case{4, 1, -1}, Case{8, 1, 3}, Case{9, 2, -1},
                          Case{14, 2, 4}, Case{15, -1, 0}, Case{-1, -1, 0}}) {
        const Job::Plane p = Job::PlaneOf(c.index, size);
        EXPECT_EQ(p.axis, c.axis) << "index " << c.index;
        if (c.axis >= 0) {
            EXPECT_EQ(p.plane, c.plane) << "index " << c.index;
        }
    }

    std::mt19937 rng(7);
    const auto cells = fixtures::RandomCells(rng, size, 0.5, 3);
    for (int index = 0; index < size.x + size.y + size.z + 3; ++index) {
        const Job::Plane p = Job::PlaneOf(index, size);
        const auto expected = reference::MeshPlane(cells, size, p.axis, p.plane);
        // A fresh job with its own counter runs for each index, calling Execute directly, so the
        // result holds that one plane's quads and nothing else.
        Job job;
        // The largest plane has 4 x 5 = 20 cells and so at most 20 quads, which 64 slots hold with
        // room to spare.
        job.quads = engine::NativeArray<MeshQuad>(64, engine::Allocator::Temp);
        job.quadIndex = engine::NativeArray<int>(1, engine::Allocator::Temp);
        job.blocks = fixtures::ToJobBuffer(cells);
        job.chunkSize = size;
        job.Execute(index);
        ASSERT_EQ(job.quadIndex[0], static_cast<int>(expected.size())) << "index " << index;
        for (std::size_t q = 0; q < expected.size(); ++q)
            EXPECT_TRUE(fixtures::SameQuad(job.quads[static_cast<int>(q)], expected[q])) << "index " << index;
        job.quads.Dispose();
        job.quadIndex.Dispose();
        job.blocks.Dispose();
    }
}

// A single cell yields six quads for three slots. The counter must still reach 6, which lets a
// caller tell how large a buffer would have been enough.
TEST(VoxelMesher, FullQuadBufferKeepsCountingAndDropsTheRest) {
    const glm::ivec3 size(1, 1, 1);
    const auto cells = Cells(size, [](int, int, int) { return Solid(Red); });
    const auto all = reference::MeshAll(cells, size);
    for (bool parallel : {false, true}) {
        const auto axisJob = RunQuadJob<Trelvik::VoxelRenderJob>(cells, size, 3, parallel);
        const auto planeJob = RunQuadJob<Trelvik::VoxelRenderJobParallel>(cells, size, 3, parallel);
        EXPECT_EQ(axisJob.count, 6);
        EXPECT_EQ(planeJob.count, 6);
        // Which quads win the three slots is fixed only with one worker, so the contents are not
        // compared for the parallel run.
        if (!parallel) {
            for (int q = 0; q < 3; ++q) EXPECT_TRUE(fixtures::SameQuad(axisJob.quads[q], all[q]));
        }
    }
}

TEST(VoxelMesher, JobsRefuseBuffersThatDoNotCoverTheGrid) {
    // A grid buffer shorter than its size must not be read past its end.
    const glm::ivec3 size(4, 4, 4);
    // The buffer holds 4 x 4 x 2 = 32 cells while the size given to the jobs asks for 64. They
    // must produce nothing at all, not a mesh of the half that is there.
    const auto cells = Cells(glm::ivec3(4, 4, 2), [](int, int, int) { return Solid(Red); });
    EXPECT_EQ(RunQuadJob<Trelvik::VoxelRenderJob>(cells, size, 64, false).count, 0);
    EXPECT_EQ(RunQuadJob<Trelvik::VoxelRenderJobParallel>(cells, size, 64, false).count, 0);
    EXPECT_TRUE(RunSafeJob(cells, size).vertices.empty());
}

TEST(VoxelMesher, RandomGridsMatchThePlainMesher) {
    // A fixed seed keeps a run's grids repeatable, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    // Sizes past 64 along each axis cover rows of several words and several bit-transpose tiles.
    const glm::ivec3 shapes[] = {{1, 1, 1},  {5, 1, 7},   {8, 8, 8},   {13, 6, 9},  {70, 3, 2},
                                 {2, 67, 3}, {3, 2, 130}, {64, 64, 1}, {65, 2, 65}, {1, 129, 1}};
    for (const glm::ivec3& size : shapes) {
        for (double fill : {0.1, 0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << "x" << size.z << " fill " << fill);
            ExpectAllJobsMatchReference(fixtures::RandomCells(rng, size, fill, 3), size);
        }
    }
    // Large uniform regions with a few colours make long merges; NaN colours never merge.
    for (int round = 0; round < 20; ++round) {
        std::uniform_int_distribution<int> extent(1, 24);
        const glm::ivec3 size(extent(rng), extent(rng), extent(rng));
        auto cells = fixtures::RandomCells(rng, size, 0.97, 1);
        // Extents start at 1, so there is at least one cell and size() - 1 cannot wrap around.
        std::uniform_int_distribution<std::size_t> cell(0, cells.size() - 1);
        cells[cell(rng)] = Solid(glm::vec4(std::nanf(""), 0, 0, 255));
        // Both draws may pick the same cell; the empty one then wins and that round has no NaN
        // colour.
        cells[cell(rng)] = TempBlock{};
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectAllJobsMatchReference(cells, size);
    }
}

TEST(VoxelMesher, ManyColoursGiveTheSameQuadsAsFew) {
    // 300 colours (past the count checked pairwise) and about 4000 (past the colour-key palette) take
    // the other comparison paths; pairs of nearly equal colours still merge.
    std::mt19937 rng(31);
    for (int colours : {300, 6000}) {
        const glm::ivec3 size(20, 20, 20);
        std::uniform_int_distribution<int> pick(0, colours - 1);
        std::bernoulli_distribution solid(0.6);
        const auto cells = Cells(size, [&](int, int, int) {
            const int c = pick(rng);
            // Colours come in pairs: c = 10 and c = 11 share the first component 5 / colours and
            // differ by 1e-6 in the second, so they merge. The next pair is at least 1/6000 away,
            // well past the tolerance.
            return solid(rng) ? Solid(glm::vec4(float(c / 2) / float(colours), (c % 2) * 1e-6f, 0.5f, 255))
                              : TempBlock{};
        });
        SCOPED_TRACE(testing::Message() << colours << " colours");
        ExpectAllJobsMatchReference(cells, size);
    }
}

// Threads may store quads in any order, so both sides are sorted before they are compared one by
// one.
TEST(VoxelMesher, ParallelSchedulingGivesTheSameSetOfQuads) {
    std::mt19937 rng(99);
    const glm::ivec3 size(40, 33, 47);
    const auto cells = fixtures::RandomCells(rng, size, 0.5, 4);
    const auto expected = reference::MeshAll(cells, size);
    auto key = [](const MeshQuad& q) {
        // Faces on a plane don't overlap, so corners and normal identify a quad and the sorted
        // order is unique. Colour is left out of the key but still checked by SameQuad.
        return std::tuple(q.bottomLeft.x, q.bottomLeft.y, q.bottomLeft.z, q.topRight.x, q.topRight.y,
                          q.topRight.z, q.mask.normal);
    };
    auto sorted = [&](std::vector<MeshQuad> quads) {
        std::sort(quads.begin(), quads.end(),
                  [&](const MeshQuad& a, const MeshQuad& b) { return key(a) < key(b); });
        return quads;
    };
    const auto want = sorted(expected);
    // No spare slots: the buffer must be filled exactly by the expected quads.
    const int capacity = static_cast<int>(expected.size());
    for (const auto& run : {RunQuadJob<Trelvik::VoxelRenderJob>(cells, size, capacity, true),
                            RunQuadJob<Trelvik::VoxelRenderJobParallel>(cells, size, capacity, true)}) {
        // Equal counts also guarantee that got is as long as want, which the indexing below needs.
        ASSERT_EQ(run.count, capacity);
        const auto got = sorted(run.quads);
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(fixtures::SameQuad(got[i], want[i])) << i;
    }
}

} // namespace
