// The compact drawing layout: which meshes pack, what a packed vertex stands for, and the runs of
// 16-bit indices of a big mesh.
#include "engine/render/Mesh.h"
#include "engine/render/PackedMesh.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::Mesh;
using engine::PackedMesh;

/// Two quads as the voxel mesher lays them out: half-step corners, axis normals, byte colours with
/// alpha 255, corner UVs.
void MakeVoxelQuads(Mesh& mesh) {
    // The first quad lies in the plane z = 2.5, the second in x = -0.5. The lowest corner is -0.5
    // on each axis, and all the others are whole steps from it: 3.5 is step 4.
    mesh.SetVertices(std::vector<glm::vec3>{{-0.5f, -0.5f, 2.5f},
                                            {-0.5f, 1.5f, 2.5f},
                                            {3.5f, -0.5f, 2.5f},
                                            {3.5f, 1.5f, 2.5f},
                                            {-0.5f, -0.5f, -0.5f},
                                            {-0.5f, -0.5f, 2.5f},
                                            {-0.5f, 1.5f, -0.5f},
                                            {-0.5f, 1.5f, 2.5f}});
    mesh.SetIndices(std::vector<std::uint32_t>{0, 1, 3, 3, 2, 0, 4, 7, 5, 7, 4, 6});
    // The colour channels are whole 255ths so that they fit a byte. Alpha is 255, not 1, which a
    // byte can only give back with the help of alphaScale.
    const glm::vec4 a(51 / 255.0f, 1.0f, 0.0f, 255.0f), b(128 / 255.0f, 7 / 255.0f, 1.0f, 255.0f);
    mesh.SetColors(std::vector<glm::vec4>{a, a, a, a, b, b, b, b});
    mesh.SetUVs(std::vector<glm::vec2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}});
    // Comes last, since the normals are worked out from the positions and indices set above.
    mesh.RecalculateQuadNormals();
}

TEST(PackedMesh, AVoxelMeshPacksIntoValuesThatGiveItsOwnBack) {
    Mesh mesh;
    MakeVoxelQuads(mesh);
    PackedMesh packed;
    ASSERT_TRUE(PackedMesh::Pack(mesh, packed));
    EXPECT_EQ(packed.offset, glm::vec3(-0.5f));
    EXPECT_EQ(packed.alphaScale, 255.0f);
    ASSERT_EQ(packed.vertices.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const PackedMesh::Vertex& v = packed.vertices[i];
        // What the shaders make of it.
        EXPECT_EQ(glm::vec3(v.x, v.y, v.z) + packed.offset, mesh.Vertices()[i]);
        // The low three bits of the code pick the normal, bit 3 is the U and bit 4 the V. A corner
        // at (1, 0) therefore adds 8 to the normal's number, and one at (1, 1) adds 24.
        EXPECT_EQ(PackedMesh::NormalOf(v.code & 7), mesh.Normals()[i]);
        EXPECT_EQ(glm::vec2((v.code >> 3) & 1, (v.code >> 4) & 1), mesh.UVs()[i]);
        const glm::vec4 colour(v.rgba[0] / 255.0f, v.rgba[1] / 255.0f, v.rgba[2] / 255.0f,
                               v.rgba[3] / 255.0f * packed.alphaScale);
        EXPECT_EQ(colour, mesh.Colors()[i]);
    }
    EXPECT_EQ(packed.indices, (std::vector<std::uint16_t>{0, 1, 3, 3, 2, 0, 4, 7, 5, 7, 4, 6}));
    ASSERT_EQ(packed.runs.size(), 1u);
    EXPECT_EQ(packed.runs[0].indexCount, 12u);
    // A packed quad takes 60 bytes: six 2-byte indices are 12, which leaves 48 for four vertices,
    // or 12 bytes each.
    EXPECT_EQ(PackedMesh::GpuBytes(mesh), 2 * 60u);

    // A mesh without normals, colours and UVs packs too: no normal, white, (0, 0).
    Mesh bare;
    bare.SetVertices(mesh.Vertices());
    bare.SetIndices(std::span<const std::uint32_t>(mesh.Indices()));
    // Packs into the object used above, so results of the first mesh must not linger: alphaScale
    // has to go from 255 back to 1.
    ASSERT_TRUE(PackedMesh::Pack(bare, packed));
    EXPECT_EQ(PackedMesh::NormalOf(packed.vertices[0].code & 7), glm::vec3(0.0f));
    EXPECT_EQ(packed.vertices[0].rgba[3], 255);
    EXPECT_EQ(packed.alphaScale, 1.0f);
}

TEST(PackedMesh, AMeshThatWouldChangeGoesUpInTheFullLayout) {
    // Each case spoils one value of a mesh that otherwise packs, so a refusal can only come from
    // that value. The arrays are set whole, hence the copy, edit and set in each.
    const struct {
        const char* what;
        std::function<void(Mesh&)> change;
    } cases[] = {
        {"a position off the whole steps",
         [](Mesh& m) {
             auto p = m.Vertices();
             p[3].x += 0.25f;
             m.SetVertices(std::move(p));
         }},
        {"a position 65536 steps out",
         [](Mesh& m) {
             auto p = m.Vertices();
             // Measured from the lowest corner at -0.5 this lies 65538 steps out. It is still a
             // whole step, so only the distance can rule it out.
             p[3].y += 65536.0f;
             m.SetVertices(std::move(p));
         }},
        {"a slanted normal",
         [](Mesh& m) {
             auto n = m.Normals();
             n[2] = glm::normalize(glm::vec3(1, 1, 0));
             m.SetNormals(std::move(n));
         }},
        {"a colour between bytes",
         [](Mesh& m) {
             auto c = m.Colors();
             // 0.3 * 255 is 76.5, halfway between two bytes.
             c[5].g = 0.3f;
             m.SetColors(std::move(c));
         }},
        {"alpha 255 beside another alpha",
         [](Mesh& m) {
             auto c = m.Colors();
             // alphaScale is one value for the whole mesh, so a single vertex that differs is
             // enough to refuse it.
             c[6].a = 1.0f;
             m.SetColors(std::move(c));
         }},
        {"a UV inside the square",
         [](Mesh& m) {
             auto uv = m.UVs();
             // A packed vertex has one bit for each UV coordinate, which holds 0 or 1 and nothing
             // between.
             uv[1].y = 0.5f;
             m.SetUVs(std::move(uv));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        MakeVoxelQuads(mesh);
        c.change(mesh);
        PackedMesh packed;
        EXPECT_FALSE(PackedMesh::Pack(mesh, packed));
        // The full layout is counted for all eight vertices, with the twelve indices still at 2
        // bytes since the mesh keeps its 16-bit format.
        EXPECT_EQ(PackedMesh::GpuBytes(mesh), 8 * PackedMesh::FullVertexBytes + 12 * 2u);
    }
    Mesh empty;
    PackedMesh packed;
    EXPECT_FALSE(PackedMesh::Pack(empty, packed));
    EXPECT_EQ(PackedMesh::GpuBytes(empty), 0u);
}

TEST(PackedMesh, ABigMeshIsCutIntoRunsOf65536VerticesAndATriangleAcrossTwoIsRefused) {
    // 16384 quads of four vertices are 65536, as many as a 16-bit index can tell apart. The three
    // left over bring 12 vertices and 18 indices.
    constexpr std::uint32_t quads = 16384 + 3; // the last three quads in a second run
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t q = 0; q < quads; ++q) {
        const float x = static_cast<float>(q % 200), y = static_cast<float>(q / 200);
        positions.insert(positions.end(), {{x, y, 0}, {x, y + 1, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}});
        const std::uint32_t v = 4 * q;
        indices.insert(indices.end(), {v, v + 1, v + 3, v + 3, v + 2, v});
    }
    Mesh mesh;
    // Must come before the indices: they reach 65547, which the 16-bit format refuses.
    mesh.SetIndexFormat(engine::IndexFormat::UInt32);
    mesh.SetVertices(positions);
    ASSERT_TRUE(mesh.SetIndices(std::span<const std::uint32_t>(indices)));
    PackedMesh packed;
    ASSERT_TRUE(PackedMesh::Pack(mesh, packed));
    ASSERT_EQ(packed.runs.size(), 2u);
    EXPECT_EQ(packed.runs[1].firstVertex, 65536u);
    EXPECT_EQ(packed.runs[1].firstIndex, 6u * 16384);
    EXPECT_EQ(packed.runs[1].indexCount, 18u);
    // The mesh's own index here is 65536. Less the run's firstVertex, also 65536, it becomes 0.
    EXPECT_EQ(packed.indices[6 * 16384], 0u) << "relative to its run";
    EXPECT_EQ(PackedMesh::GpuBytes(mesh), std::size_t(60) * quads);

    // The triangle becomes 65535, 65534, 65536. That is valid for the mesh, so SetIndices takes
    // it, but no single run holds all three vertices.
    indices[6 * 16384 - 1] = 65536; // the last quad of the first run reaches into the second
    ASSERT_TRUE(mesh.SetIndices(std::span<const std::uint32_t>(indices)));
    EXPECT_FALSE(PackedMesh::Pack(mesh, packed));
}

} // namespace
