// A level of a designer's own model: level-gen --model writes a model and a scene into a folder of
// its own, which plays laid over the packed assets.
#include "app/ComponentRegistration.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderService.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneSerializer.h"
#include "game/bombs/ObjectPlacement.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"
#include "tools/level-gen/ModelLevel.h"
#include "voxel/VoxelObject.h"
#include "vox_format/VoxWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Gives back the whole file unchanged, or an empty string when it cannot be opened.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string AssetRoot() {
    if (const char* packed = std::getenv("DEMOLITION_ASSETS"); packed && fs::exists(packed)) return packed;
    return (fs::current_path() / "assets").string();
}

// Two models placed apart by the file's scene graph, the lower one's voxels starting 3 cells above
// its floor: both have to stand on the ground, side by side as the file places them.
void WriteTwoFloatingModels(const fs::path& path) {
    Pelmaro::VoxWriter writer;
    std::vector<Pelmaro::VoxWriter::Cell> block, post;
    // 6 × 6 × 5 = 180 voxels filling heights 3 to 7 of a model 8 high, which leaves its lowest
    // three layers empty.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 3; z < 8; ++z) block.push_back({x, y, z, 1});
    for (int z = 0; z < 12; ++z) post.push_back({0, 0, z, 2});
    // Positions are the models' middles, as in .vox scene graphs, with halves rounded down. The
    // block spans x 0 to 6 and the post x 12 to 13, a gap of 6. The post's floor is at 9 - 6 = 3,
    // the same height as the block's lowest voxels.
    writer.PlaceModel(writer.AddModel({6, 6, 8}, block), {3, 3, 4}, "block");
    writer.PlaceModel(writer.AddModel({1, 1, 12}, post), {12, 3, 9}, "post");
    // Cells count colours from 1 as .vox files do, so entry 0 colours the block's cells marked 1
    // and entry 1 the post's marked 2.
    writer.SetColor(0, {200, 60, 40, 255});
    writer.SetColor(1, {40, 60, 200, 255});
    writer.Save(path);
}

// Takes one model file through the whole path: generate the level, lay its folder over the game's
// assets, load the scene and measure where the pieces stand.
TEST(ModelLevel, AFileOfTwoModelsStandsOnTheGroundAndPlaysFromAFolderOfItsOwn) {
    testing_support::TempFolder folder;
    WriteTwoFloatingModels(folder.Path() / "pair.vox");
    // Fields not named here keep their defaults, and the checks on the fixed stand and the five
    // bombs rely on that.
    levelgen::ModelLevelOptions options{
        .model = folder.Path() / "pair.vox", .style = "grow", .out = folder.Path() / "level"};
    // The new scene is made from the text of an existing one, read relative to the working
    // directory. The returned lines are the tool's report, joined below so that each phrase can be
    // searched for wherever it appears.
    const auto lines =
        levelgen::MakeModelLevel(options, ReadText(fs::current_path() / "assets/scenes/BombLevel.json"));
    std::string said;
    for (const auto& line : lines) said += line + "\n";
    EXPECT_NE(said.find("2 models"), std::string::npos) << said;
    EXPECT_NE(said.find("one piece per model"), std::string::npos) << said;
    EXPECT_NE(said.find("fixed"), std::string::npos) << "grow stands fixed unless asked: " << said;
    EXPECT_TRUE(fs::exists(folder.Path() / "level/models/pair.vox"));

    testing_support::EngineHarness h;
    engine::RenderOptions render;
    render.backend = engine::RenderBackend::Null;
    h.world().AddService(engine::CreateRenderService(render));
    h.world().AddService(std::make_unique<engine::PhysicsWorld>());
    demolition::RegisterComponents();
    engine::Assets::Mount(AssetRoot());
    // The layer goes on top of the mounted assets, so the level's folder needs only its own model
    // and scene while everything else comes from below. The scene carries the model file's name,
    // pair.
    engine::Assets::AddLayer((folder.Path() / "level").string());
    // The cache is static and may outlive an earlier test, so it is emptied once the layers have
    // changed and before the scene is read.
    engine::SceneSerializer::ClearCache();
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("pair"));
    h.Step(5);

    // Filled in scene order; the gap check below counts on the block being first and the post
    // second.
    std::vector<engine::Bounds> boxes;
    for (const auto& object : h.world().ActiveScene().Objects()) {
        auto* voxel = object ? object->GetComponent<Trelvik::VoxelObject>() : nullptr;
        if (!voxel) continue;
        EXPECT_GT(voxel->destructionGS->collisionStrength, 0.0f);
        // The bounds come from the collider, so the checks measure the shape physics uses and not
        // the transform's position.
        auto* collider = object->GetComponentInChildren<engine::MeshCollider>();
        ASSERT_NE(collider, nullptr) << object->GetName();
        boxes.push_back(collider->bounds());
    }
    // This has to stop the test on a wrong count, since boxes[0] and boxes[1] are read below.
    ASSERT_EQ(boxes.size(), 2u);
    // One cell is one unit here, so pieces left at the file's heights would have their bottoms at
    // 3 and miss the tolerance of 0.05 by far.
    for (const auto& box : boxes) EXPECT_NEAR(box.min().y, 0.0f, 0.05f) << "it stands on the ground";
    // Six cells between them along x, as the scene graph places them; shown as the editor shows
    // the file, the post (at +x in the file) stands on the scene's -x side of the block.
    EXPECT_NEAR(boxes[0].min().x - boxes[1].max().x, 6.0f, 0.05f);
    EXPECT_EQ(engine::FindObjectOfType<ObjectPlacement>()->bombCount, 5) << "a small model gets five bombs";
    EXPECT_EQ(h.log.Count(engine::LogLevel::Error), 0);
    engine::Assets::Unmount();
}

// Each case spoils one option and expects an error whose text contains the given words, so a user
// can tell which option was refused.
TEST(ModelLevel, OptionsItCannotUseAreRefusedByName) {
    testing_support::TempFolder folder;
    WriteTwoFloatingModels(folder.Path() / "pair.vox");
    const std::string templateText = ReadText(fs::current_path() / "assets/scenes/BombLevel.json");
    const struct {
        levelgen::ModelLevelOptions options;
        const char* message;
    } cases[] = {
        {{.model = folder.Path() / "pair.vox", .style = "smash", .out = folder.Path()}, "--style smash"},
        {{.model = folder.Path() / "pair.vox", .zone = "up", .out = folder.Path()}, "--zone up"},
        {{.model = folder.Path() / "none.vox", .out = folder.Path()}, "cannot read"},
    };
    for (const auto& c : cases) {
        // The failure line is reached only when the call returns normally. An exception of another
        // type is not caught here, and GoogleTest reports it as a failure of the test.
        try {
            levelgen::MakeModelLevel(c.options, templateText);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const levelgen::ModelLevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The cases write straight into the temporary folder, so one check after the loop covers all
    // three.
    EXPECT_FALSE(fs::exists(folder.Path() / "scenes")) << "nothing written for a refused level";
}

} // namespace
