// Real files from the format's editor, read, converted and meshed with the Safe builder: the totals
// over all models must be the README's quads, vertices and indices.
#include "tests/support/TestSupport.h"
#include "vox_format/Pelmaro.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderSafe.h"
#include "voxel/grid/VoxToVoxelData.h"

#include <gtest/gtest.h>

namespace {

// Sums vertices and indices over the models of each file and compares only the totals, while the
// two builders are compared model by model.
TEST(VoxelSharedFiles, SafeMeshesMatchTheReadme) {
    const auto folder = testing_support::SharedVoxFolder();
    if (folder.empty()) GTEST_SKIP() << "../shared/vox/ is not there (a user's clone): nothing to check";
    struct Case {
        const char* file;
        long quads, vertices, indices;
    };
    // Each quad has 4 vertices and 6 indices, so 506 quads need 2024 and 3036.
    for (const Case& c : {Case{"chr_knight.vox", 506, 2024, 3036}, Case{"test_groups.vox", 1839, 7356, 11034},
                          Case{"test_multiple_model_scene.vox", 2522, 10088, 15132}}) {
        const auto file = Pelmaro::Pelmaro::Read((folder / c.file).string(), false);
        long vertices = 0, indices = 0;
        for (const auto& model : file->Models()) {
            const Trelvik::VoxelData grid = Trelvik::VoxToVoxelData::GenerateVoxelData(*model);
            Trelvik::MeshBuilderSafe safe;
            safe.StartMeshDrawing(grid, engine::Allocator::Persistent);
            const auto mesh = safe.GetVoxelObject(false);
            // Disposed before the assertion, because a failing ASSERT_TRUE leaves the test at once
            // and would skip the release. The mesh is still read afterwards.
            safe.Dispose();
            ASSERT_TRUE(mesh) << c.file;
            vertices += mesh->VertexCount();
            indices += static_cast<long>(mesh->Indices().size());

            // The capacity builder gives the same mesh whenever it fits.
            const int n = grid.Size.x * grid.Size.y * grid.Size.z;
            Trelvik::MeshBuilder normal;
            normal.StartMeshDrawing(grid, glm::ivec4(12 * n, 6 * n, 12 * n, 12 * n),
                                    engine::Allocator::Persistent, false);
            const auto same = normal.GetVoxelObject(false);
            normal.Dispose();
            // No mesh from this builder is accepted and skips the comparison; the Safe builder
            // above must always deliver one.
            if (same) {
                EXPECT_EQ(same->Vertices(), mesh->Vertices()) << c.file;
                EXPECT_EQ(same->Indices(), mesh->Indices()) << c.file;
            }
        }
        // The division drops a remainder, so the exact vertex count is checked as well.
        EXPECT_EQ(vertices / 4, c.quads) << c.file;
        EXPECT_EQ(vertices, c.vertices) << c.file;
        EXPECT_EQ(indices, c.indices) << c.file;
    }
    // Checked after both builders are disposed for every model: no job allocation may remain live.
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), 0);
}

} // namespace
