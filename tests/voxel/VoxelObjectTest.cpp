/*
 * Runs VoxelObject in a small engine world and checks what it builds from .vox files: child
 * objects, meshes, colliders, bodies, log lines and job buffers. The fixture writes model files
 * into a temporary folder and mounts it, and Place adds an object that points at one of them. The
 * object reads its file only when the harness steps, so tests set its options between Place and
 * the first step, then let further frames finish the mesh jobs. The asset mount outlives a
 * fixture, so each test's teardown removes it.
 */
#include "engine/assets/Assets.h"
#include "engine/jobs/NativeContainers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Model.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"
#include "voxel/grid/VoxelData.h"

#include <gtest/gtest.h>

#include "engine/jobs/Jobs.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>
#include <fstream>

namespace {

using testing_support::EngineHarness;
using Trelvik::VoxelObject;

/// A world with physics and an asset folder of model files written for the test.
class VoxelObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.world().AddService(std::make_unique<engine::PhysicsWorld>());
        std::filesystem::create_directories(assets.Path() / "models");
        WriteModel("models/cube.vox", {{2, 3, 4}}, 1);
        WriteModel("models/three.vox", {{2, 2, 2}, {3, 1, 1}, {1, 1, 4}}, 3);
        WriteModel("models/empty.vox", {{3, 3, 3}}, 1, /*fill=*/false);
        engine::Assets::Mount(assets.Path().string());
        // Taken at the end of the setup, so buffers that are already live do not pass for leaks;
        // tests compare with this number and not with zero.
        baseline = engine::JobAllocations::LiveTotal();
    }
    void TearDown() override { engine::Assets::Unmount(); }

    /// One model per size, each full of voxels (unless `fill` is off), placed at different translations.
    void WriteModel(const std::string& path, std::vector<glm::ivec3> sizes, int placements,
                    bool fill = true) {
        Pelmaro::VoxWriter writer;
        // Each round adds one model and one placement, going through the sizes again when there
        // are fewer sizes than placements. The list must not be empty, as the remainder would
        // divide by zero.
        for (int m = 0; m < placements; ++m) {
            glm::ivec3 s = sizes[static_cast<std::size_t>(m) % sizes.size()];
            // Coordinates are stored as bytes, so an axis can be at most 256 long. Colour indices
            // start at 1 because the format keeps 0 for an empty cell.
            std::vector<Pelmaro::VoxWriter::Cell> cells;
            if (fill)
                for (int z = 0; z < s.z; ++z)
                    for (int y = 0; y < s.y; ++y)
                        for (int x = 0; x < s.x; ++x)
                            cells.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                             static_cast<std::uint8_t>(z), static_cast<std::uint8_t>(m + 1)});
            int id = writer.AddModel(s, std::move(cells));
            // Gives 7/0/0, 17/-5/3 and 27/-10/6. None is zero, so a build that applied the file's
            // translations would show it.
            writer.PlaceModel(id, {10 * m + 7, -5 * m, 3 * m});
        }
        writer.Save(assets.Path() / path);
    }

    // The object is moved and turned by 30 degrees, so mixing up world and local space changes the
    // results.
    VoxelObject& Place(const std::string& path, engine::Vector3 position = {3, 1, 2}) {
        auto& go = h.Create("Tower");
        go.transform().SetPosition(position);
        go.transform().SetRotation(engine::Quat::Euler(0, 30, 0));
        auto& vo = go.AddComponent<VoxelObject>();
        vo.path = path;
        return vo;
    }

    EngineHarness h;
    testing_support::TempFolder assets;
    testing_support::TempFolder packed; ///< beside the asset folder, for a zip made from it
    long baseline = 0;
};

TEST_F(VoxelObjectTest, DefaultBuildStandsWithSafeMeshAndStaticCollider) {
    auto& vo = Place("models/cube.vox");
    vo.debug = true;
    h.Step(1); // Start: read, grid, collider, first Safe build started
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "Reading Model..."));
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info, "Read Model Dimensions: 2/3/4"));
    // The model has 2 x 3 x 4 = 24 cells, and the lengths are 12 x 24 = 288 and 6 x 24 = 144.
    EXPECT_EQ(vo.ArrayLength(), glm::ivec4(288, 144, 288, 288));
    h.Step(2);
    auto* child = vo.transform().Find("VoxelModel 0");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->gameObject().tag, "OrbitObj");
    auto* filter = child->gameObject().GetComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh);
    EXPECT_EQ(filter->sharedMesh->VertexCount(), 6 * 4) << "a solid box meshes as six merged faces";
    auto* collider = child->gameObject().GetComponent<engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_FALSE(collider->convex());
    EXPECT_EQ(collider->sharedMesh(), filter->sharedMesh);
    EXPECT_EQ(child->gameObject().GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_FALSE(vo.ActiveRb());
    EXPECT_EQ(child->gameObject().GetComponent<engine::MeshRenderer>()->shadowCastingMode,
              engine::ShadowCastingMode::TwoSided);
    // Six quads of two triangles with three corners each make 36, so the figure logged as
    // triangles counts indices.
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Info,
                               "Finished Building Mesh: verts 24, triangles 36, uvs 24, color 24"));
    EXPECT_FALSE(vo.HasBuilderRunning());
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline)
        << "every job buffer is released after the build";
}

// The model's three sides differ, and so do the point's coordinates, so swapped axes cannot pass.
// The file's z = 4 comes out as y = 4.5 and its y = 3 as z = -2.5: height moves to y, and depth
// changes sign.
TEST_F(VoxelObjectTest, GridPointMapsIntoTheObjectsSpaceWithFileZUp) {
    auto& vo = Place("models/cube.vox");
    h.Step(3);
    auto* child = vo.transform().Find("VoxelModel 0");
    ASSERT_NE(child, nullptr);
    engine::Vector3 world = child->TransformPoint({2, 3, 4});
    engine::Vector3 local = vo.transform().InverseTransformPoint(world);
    EXPECT_NEAR(local.x, 1.5f, 1e-4f);
    EXPECT_NEAR(local.y, 4.5f, 1e-4f);
    EXPECT_NEAR(local.z, -2.5f, 1e-4f);
}

TEST_F(VoxelObjectTest, TheEditorsViewMirrorsWhatIsShownButNotTheGrid) {
    auto& plain = Place("models/cube.vox");
    auto& mirrored = Place("models/cube.vox");
    mirrored.mirrorToEditorView = true;
    h.Step(3);
    auto local = [](VoxelObject& vo, engine::Vector3 cell) {
        return vo.transform().InverseTransformPoint(
            vo.transform().Find("VoxelModel 0")->TransformPoint(cell));
    };
    // A 2x3x4 model: cell x shows at 1 - x, in the same box as without the mirror.
    for (float x : {0.0f, 1.0f}) {
        const engine::Vector3 seen = local(mirrored, {x, 3, 4});
        EXPECT_NEAR(seen.x, local(plain, {1.0f - x, 3, 4}).x, 1e-4f);
        EXPECT_NEAR(seen.y, 4.5f, 1e-4f);
        EXPECT_NEAR(seen.z, -2.5f, 1e-4f);
    }
    EXPECT_EQ(mirrored.ActiveCellCount(), plain.ActiveCellCount());
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
}

// The object keeps the first model and gets one sibling for each further one. Objects are numbered
// from 1 and models from 0, so Tower 2 holds VoxelModel 1.
TEST_F(VoxelObjectTest, ThreeModelsMakeTwoNamedSiblingsAtTheObjectsPlacement) {
    auto& parent = h.Create("Level");
    auto& vo = Place("models/three.vox", {4, 0, -6});
    vo.transform().SetParent(&parent.transform());
    vo.objectScale = 0.5f;
    h.Step(3);
    for (auto [name, model] : {std::pair{"Tower 2", "VoxelModel 1"}, std::pair{"Tower 3", "VoxelModel 2"}}) {
        SCOPED_TRACE(name);
        engine::Transform* sibling = parent.transform().Find(name);
        ASSERT_NE(sibling, nullptr) << "siblings hang under the object's parent";
        EXPECT_NE(sibling->Find(model), nullptr);
        auto d = sibling->position() - vo.transform().position();
        EXPECT_LT(glm::length(d), 1e-4f) << "the file's translations are not applied";
        EXPECT_LT(engine::Quat::Angle(sibling->rotation(), vo.transform().rotation()), 0.01f);
        EXPECT_NEAR(sibling->localScale().x, 0.5f, 1e-6f);
        auto* other = sibling->gameObject().GetComponent<VoxelObject>();
        ASSERT_NE(other, nullptr);
        // With buildObject on, the sibling would start a build of its own besides the model it was
        // given.
        EXPECT_FALSE(other->buildObject);
        EXPECT_EQ(other->destructionGS, vo.destructionGS) << "settings groups are shared";
        EXPECT_NE(sibling->Find(model)->gameObject().GetComponent<engine::MeshFilter>()->sharedMesh, nullptr);
    }
    EXPECT_NE(vo.transform().Find("VoxelModel 0"), nullptr);
    EXPECT_NEAR(vo.transform().localScale().x, 0.5f, 1e-6f);
}

TEST_F(VoxelObjectTest, ColliderAndBodyCombinations) {
    // The rows follow four rules. A collider appears with createCollider or startWithPhysics, and
    // it is convex with startWithPhysics or useConvex. A body needs startWithPhysics, and the
    // collider gets the mesh only with createCollider. Row three, 0/1/0, therefore has a convex
    // collider and a body but no mesh.
    struct Case {
        bool createCollider, startWithPhysics, useConvex;
        bool wantCollider, wantConvex, wantBody, colliderGetsMesh;
    } cases[] = {
        {true, false, false, true, false, false, true}, {true, false, true, true, true, false, true},
        {false, true, false, true, true, true, false}, // convex collider and body, but no mesh handed over
        {true, true, false, true, true, true, true},    {false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.createCollider << c.startWithPhysics << c.useConvex);
        auto& vo = Place("models/cube.vox");
        vo.createCollider = c.createCollider;
        vo.startWithPhysics = c.startWithPhysics;
        vo.useConvexCollider = c.useConvex;
        vo.totalMass = 7;
        h.Step(3);
        auto& child = vo.transform().Find("VoxelModel 0")->gameObject();
        auto* collider = child.GetComponent<engine::MeshCollider>();
        ASSERT_EQ(collider != nullptr, c.wantCollider);
        if (collider) {
            EXPECT_EQ(collider->convex(), c.wantConvex);
            EXPECT_EQ(collider->sharedMesh() != nullptr, c.colliderGetsMesh);
        }
        auto* body = child.GetComponent<engine::Rigidbody>();
        ASSERT_EQ(body != nullptr, c.wantBody);
        if (body) {
            EXPECT_FLOAT_EQ(body->mass(), 7.0f);
            EXPECT_EQ(body->interpolation(), engine::RigidbodyInterpolation::Interpolate);
        }
        EXPECT_EQ(vo.ActiveRb(), c.startWithPhysics);
        engine::Destroy(vo.gameObject());
        h.Step();
    }
}

TEST_F(VoxelObjectTest, AllEmptyModelDestroysTheObject) {
    auto& vo = Place("models/empty.vox");
    // Taken while the object still exists. It turns false once the object is gone, whereas vo must
    // not be touched after the steps.
    engine::Ref<engine::GameObject> object = vo.gameObject();
    h.Step(4);
    EXPECT_FALSE(object);
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline);
}

TEST_F(VoxelObjectTest, LoadingTimeZeroTakesTheMeshInTheFirstFrame) {
    auto& vo = Place("models/cube.vox");
    vo.loadingTime = 0;
    h.Step(1);
    auto* filter = vo.MeshFiler();
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(filter->sharedMesh, nullptr);
    EXPECT_FALSE(vo.HasBuilderRunning());
}

TEST_F(VoxelObjectTest, MissingFileWarnsAndBuildModelPastTheEndBuildsNothing) {
    auto& missing = Place("models/nope.vox");
    h.Step();
    EXPECT_TRUE(h.log.Contains(engine::LogLevel::Warning,
                               "File with path models/nope.vox not found! \n Checked path: models/nope.vox"));
    EXPECT_EQ(missing.transform().childCount(), 0);

    // Drops the missing-file warning, which the count below would otherwise include.
    h.log.Clear();
    auto& past = Place("models/cube.vox");
    past.buildEntire = false;
    // The file's one model has index 0, so 1 is just past the end and is passed over without a
    // warning or error. The negative index further down also builds nothing, but logs one error.
    past.buildModel = 1;
    h.Step(2);
    EXPECT_EQ(past.transform().childCount(), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning) + h.log.Count(engine::LogLevel::Error), 0);

    auto& negative = Place("models/cube.vox");
    negative.buildEntire = false;
    negative.buildModel = -1;
    h.Step(2);
    EXPECT_EQ(negative.transform().childCount(), 0);
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error, "negative"), 1);
}

TEST_F(VoxelObjectTest, NotBuildingWhenBuildObjectIsOffAndBuffersReleasedAtQuit) {
    auto& idle = Place("models/cube.vox");
    idle.buildObject = false;
    h.Step(2);
    EXPECT_EQ(idle.transform().childCount(), 0);

    // The only worker is kept busy, so the mesh jobs are still waiting when the game quits.
    engine::jobs::SetWorkerLimit(1);
    std::atomic<bool> release{false};
    // Spins until release turns true. The job refers to a local variable, so it has to be
    // completed before the test returns, and release must be set before Complete or the wait would
    // never end.
    auto blocker = engine::jobs::Schedule(
        [&](int) {
            while (!release) std::this_thread::yield();
        },
        1);
    auto& vo = Place("models/three.vox");
    vo.loadingTime = 1000;
    h.Step(1);
    EXPECT_TRUE(vo.HasBuilderRunning());
    EXPECT_GT(engine::JobAllocations::LiveTotal(), baseline);
    // The worker is still spinning, as release is set only after the check, so the buffers have to
    // go without its help.
    h.world().NotifyQuit();
    EXPECT_EQ(engine::JobAllocations::LiveTotal(), baseline) << "quitting releases running builds' buffers";
    release = true;
    blocker.Complete();
    engine::jobs::SetWorkerLimit(0);
}

TEST_F(VoxelObjectTest, LoadAssetReadsThroughTheAssetStorageFolderOrZipAndReportsFailures) {
    // The same files packed as the game ships them: the loader must not need a folder on disk.
    const std::filesystem::path zip = packed.Path() / "assets.zip";
    // Packs from inside the asset folder, so the entries are named models/... just as under the
    // folder mount, and the same paths work for both roots.
    const std::string command = "cd \"" + assets.Path().string() +
                                "\" && \"" DEMOLITION_CMAKE_COMMAND "\" -E tar cf \"" + zip.string() +
                                "\" --format=zip models";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::filesystem::path& root : {assets.Path(), zip}) {
        SCOPED_TRACE(root.string());
        engine::Assets::Mount(root.string());
        // Each round ends with a failed load that logs errors; left in place, they would break the
        // next round's check that a good load logs none.
        h.log.Clear();
        auto& vo = Place("models/cube.vox");
        vo.buildObject = false;
        std::shared_ptr<Pelmaro::Interfaces::IVoxFile> got;
        // The load runs as a sequence over frames and hands its result to the callback, so got is
        // looked at only once IsDone is true.
        auto ok = vo.StartSequence(vo.LoadAsset("models/three.vox", [&](auto file) { got = file; }));
        ASSERT_TRUE(h.StepUntil([&] { return ok.IsDone(); }, 10));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->Models().size(), 3u);
        EXPECT_FALSE(h.log.Contains(engine::LogLevel::Error, "Error loading web request"));

        bool called = false;
        // A failed load still ends as done but does not call back; the log alone tells what went
        // wrong.
        auto missing = vo.StartSequence(vo.LoadAsset("models/nope.vox", [&](auto) { called = true; }));
        ASSERT_TRUE(h.StepUntil([&] { return missing.IsDone(); }, 10));
        EXPECT_FALSE(called);
        EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "Error loading web request: ConnectionError, "));
        EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "models/nope.vox"));
        EXPECT_TRUE(h.log.Contains(engine::LogLevel::Error, "Vox file not found!"));
    }
}

TEST_F(VoxelObjectTest, AHostileModelSizeIsRefusedWithoutOverflowOnTheWay) {
    // Sizes whose cell count (or 12 times it) is past 64 bits, or whose axes are past the int range:
    // the conversion refuses them, and the buffer lengths worked out before it saturate.
    for (glm::vec3 size : {glm::vec3(2147483647.0f), glm::vec3(1e6f), glm::vec3(4e9f, 1.0f, 1.0f)}) {
        auto& vo = Place("models/cube.vox");
        vo.buildObject = false;
        const Pelmaro::Model model(0, std::nullopt, glm::vec3(0.0f), size, std::vector<Pelmaro::Voxel>{},
                                   false);
        // 2147483647 as a float is 2147483648, already past int. 1e6 cubed is 1e18 and fits in 64
        // bits, but 12 times that, 1.2e19, is over the signed limit of about 9.22e18. 4e9 is past
        // int on a single axis.
        EXPECT_THROW(vo.BuildModel(model, 0), Pelmaro::Exceptions::ArgumentOutOfRangeException)
            << size.x << "/" << size.y << "/" << size.z;
        // The lengths are set before the throw, and all four stop at the largest int instead of
        // wrapping.
        EXPECT_EQ(vo.ArrayLength(), glm::ivec4(std::numeric_limits<int>::max()))
            << size.x << "/" << size.y << "/" << size.z;
    }
}

TEST_F(VoxelObjectTest, ResetCopyIsIndependentOfTheGrid) {
    auto& vo = Place("models/cube.vox");
    vo.isResetable = true;
    h.Step(3);
    ASSERT_EQ(vo.DataCopy().Blocks.Length(), 24);
    EXPECT_FALSE(vo.DataCopy().Blocks.SharesWith(vo.Data().Blocks));
    // The cube is full, so block 0 starts active. If the copy shared its storage, switching the
    // block off in the grid would switch it off there too.
    vo.Data().Blocks[0].active = false;
    EXPECT_TRUE(vo.DataCopy().Blocks[0].active);
}

} // namespace
