// The CPU mesh: what it accepts, what it refuses, the recalculations and the change version.
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using engine::IndexFormat;
using engine::LogLevel;
using engine::Mesh;

// Four corners, so the valid indices are 0 to 3 and every per-vertex array set beside them needs
// four entries. The tests below lean on that count for both their good and their refused input.
const std::vector<glm::vec3> Square = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};

TEST(RenderMesh, VersionMovesOnEveryChange) {
    Mesh mesh;
    std::uint64_t last = mesh.Version();
    // Compares with the version seen by the call before and stores the new one, so each call
    // answers for the single change just made. A second call with no change between would give
    // false.
    auto moved = [&] {
        const bool grew = mesh.Version() > last;
        last = mesh.Version();
        return grew;
    };
    mesh.SetVertices(Square);
    EXPECT_TRUE(moved());
    EXPECT_TRUE(mesh.SetIndices(std::vector<std::uint32_t>{0, 1, 3, 3, 2, 0}));
    EXPECT_TRUE(moved());
    EXPECT_TRUE(mesh.SetColors(std::vector<glm::vec4>(4, glm::vec4(1))));
    EXPECT_TRUE(moved());
    EXPECT_TRUE(mesh.SetUVs(std::vector<glm::vec2>(4)));
    EXPECT_TRUE(moved());
    mesh.RecalculateBounds();
    EXPECT_TRUE(moved());
    mesh.RecalculateNormals();
    EXPECT_TRUE(moved());
    // A new mesh starts with 16-bit indices, so this is a real change of format.
    EXPECT_TRUE(mesh.SetIndexFormat(IndexFormat::UInt32));
    EXPECT_TRUE(moved());
    // Clear drops the vertices and indices but keeps the index format chosen before.
    mesh.Clear();
    EXPECT_TRUE(moved());
    EXPECT_EQ(mesh.VertexCount(), 0);
    EXPECT_TRUE(mesh.Indices().empty());
    EXPECT_EQ(mesh.GetIndexFormat(), IndexFormat::UInt32);
}

TEST(RenderMesh, RefusesArraysThatCannotBeDrawn) {
    Mesh mesh;
    mesh.SetVertices(Square);
    ASSERT_TRUE(mesh.SetIndices(std::vector<std::uint32_t>{0, 1, 2}));
    // Taken after the good indices went in: the five refused calls below must leave both the
    // indices and the version as they are here.
    const std::uint64_t version = mesh.Version();
    engine::LogCapture capture;
    EXPECT_FALSE(mesh.SetIndices(std::vector<std::uint32_t>{0, 1, 4})) << "past the last vertex";
    // A list of signed values, so the check sees -1 itself and not the huge unsigned number it
    // would convert to.
    EXPECT_FALSE(mesh.SetIndices(std::vector<int>{0, -1, 2})) << "negative";
    EXPECT_FALSE(mesh.SetIndices(std::vector<std::uint32_t>{0, 1})) << "not whole triangles";
    EXPECT_FALSE(mesh.SetColors(std::vector<glm::vec4>(3))) << "colour count";
    EXPECT_FALSE(mesh.SetUVs(std::vector<glm::vec2>(5))) << "UV count";
    EXPECT_EQ(capture.Count(LogLevel::Error), 5);
    EXPECT_EQ(mesh.Indices(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.Version(), version);

    // 16-bit indices stop at 65535; the format cannot be narrowed under larger indices either.
    Mesh big;
    big.SetVertices(std::vector<glm::vec3>(70000));
    // 69999 is a valid vertex of the 70000, so only the 16-bit format can be the ground for
    // refusing it.
    EXPECT_FALSE(big.SetIndices(std::vector<std::uint32_t>{0, 1, 69999}));
    ASSERT_TRUE(big.SetIndexFormat(IndexFormat::UInt32));
    ASSERT_TRUE(big.SetIndices(std::vector<std::uint32_t>{0, 1, 69999}));
    EXPECT_FALSE(big.SetIndexFormat(IndexFormat::UInt16));
    EXPECT_EQ(big.GetIndexFormat(), IndexFormat::UInt32);
}

TEST(RenderMesh, RecalculatesBoundsAndAreaWeightedNormals) {
    Mesh mesh;
    // With no vertices the bounds come out with zero extents, not as an inverted or infinite box.
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.GetBounds().extents, glm::vec3(0));
    mesh.SetVertices(std::vector<glm::vec3>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}});
    // One triangle facing +z; vertex 3 belongs to no triangle.
    ASSERT_TRUE(mesh.SetIndices(std::vector<std::uint32_t>{0, 1, 2}));
    mesh.RecalculateBounds();
    // The corners run from (0, 0, 0) to (5, 5, 5), so the centre and the half size are both 2.5.
    // Vertex 3 counts although no triangle uses it.
    EXPECT_EQ(mesh.GetBounds().center, glm::vec3(2.5f));
    EXPECT_EQ(mesh.GetBounds().extents, glm::vec3(2.5f));
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.Normals().size(), 4u);
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), which normalises to (0,
    // 0, 1).
    EXPECT_EQ(mesh.Normals()[0], glm::vec3(0, 0, 1));
    EXPECT_EQ(mesh.Normals()[2], glm::vec3(0, 0, 1));
    // Nothing was summed for this vertex, and its zero must stay zero instead of becoming 0 / 0.
    EXPECT_EQ(mesh.Normals()[3], glm::vec3(0));
}

TEST(RenderMesh, QuadColoursAndCornerUVsReadAsTheirPerVertexArrays) {
    Mesh mesh;
    // Eight vertices make two quads of four. Their positions play no part here, so all may lie at
    // the origin.
    mesh.SetVertices(std::vector<glm::vec3>(8, glm::vec3(0)));
    const std::uint64_t before = mesh.Version();
    ASSERT_TRUE(mesh.SetQuadColors(std::vector<glm::vec4>{{1, 0, 0, 1}, {0, 0, 1, 255}}));
    ASSERT_TRUE(mesh.SetQuadCornerUVs());
    EXPECT_GT(mesh.Version(), before);
    const std::vector<glm::vec4> colours = {{1, 0, 0, 1},   {1, 0, 0, 1},   {1, 0, 0, 1},   {1, 0, 0, 1},
                                            {0, 0, 1, 255}, {0, 0, 1, 255}, {0, 0, 1, 255}, {0, 0, 1, 255}};
    const std::vector<glm::vec2> uvs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // One colour was given per quad: entry 0 reads back for vertices 0 to 3 and entry 1 for
    // vertices 4 to 7.
    EXPECT_EQ(mesh.Colors(), colours);
    EXPECT_EQ(mesh.UVs(), uvs);

    // Per-vertex arrays set later take over; a quad form that does not fit is refused.
    ASSERT_TRUE(mesh.SetColors(std::vector<glm::vec4>(8, glm::vec4(0.5f))));
    EXPECT_TRUE(mesh.QuadColors().empty());
    EXPECT_EQ(mesh.Colors()[4], glm::vec4(0.5f));
    ASSERT_TRUE(mesh.SetUVs(std::vector<glm::vec2>(8, glm::vec2(0.25f))));
    EXPECT_FALSE(mesh.HasQuadCornerUVs());
    EXPECT_EQ(mesh.UVs()[3], glm::vec2(0.25f));
    engine::LogCapture capture;
    // Three quad colours would need 12 vertices, and the mesh has 8.
    EXPECT_FALSE(mesh.SetQuadColors(std::vector<glm::vec4>(3, glm::vec4(1))));
    mesh.SetVertices(std::vector<glm::vec3>(6, glm::vec3(0)));
    // Six vertices are not a whole number of quads.
    EXPECT_FALSE(mesh.SetQuadCornerUVs());
    EXPECT_EQ(capture.Count(LogLevel::Error), 2);
}

TEST(RenderMesh, QuadNormalsAreThoseOfTheGeneralPassAtEveryScale) {
    // Axis-aligned quads take a shortcut without the square root; at sizes whose area squares out
    // of float range, or for corners that are not numbers, it must give way to the general pass.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // At 1e10 the cross product is 1e20 and its square 1e40, above the largest float (about
    // 3.4e38). At 1e-12 the square is 1e-48, which rounds to zero.
    for (float size : {1.0f, 3.0f, 1e-12f, 1e-20f, 1e10f, 1e25f, nan, inf}) {
        SCOPED_TRACE(size);
        Mesh mesh;
        mesh.SetVertices(std::vector<glm::vec3>{{0, 0, 0}, {0, size, 0}, {size, 0, 0}, {size, size, 0},
                                                {0, 0, 0}, {0, 0, size}, {0, size, 0}, {0, size, size}});
        ASSERT_TRUE(mesh.SetIndices(std::vector<std::uint32_t>{0, 1, 3, 3, 2, 0, 4, 7, 5, 7, 4, 6}));
        mesh.RecalculateNormals();
        // This has to be a copy, because the quad pass overwrites the mesh's own normals.
        const std::vector<glm::vec3> general = mesh.Normals();
        mesh.RecalculateQuadNormals();
        ASSERT_EQ(mesh.Normals().size(), general.size());
        // Bytes are compared because NaN never equals itself, so == would fail on normals that
        // agree. It also tells -0 from 0.
        EXPECT_EQ(std::memcmp(mesh.Normals().data(), general.data(), general.size() * sizeof(glm::vec3)), 0);
    }
}

} // namespace
