/*
 * Runs the level load statistics over a tiny scene and checks the text they write to a temporary
 * file. Each case saves a three-cell model into its own asset folder, mounts it, and steps a world
 * holding one good voxel object and, in the second case, one whose model file is absent. The 60
 * steps go well past the limit of 20 frames, so a repeated or late line would show up in the file.
 */
#include "app/LevelLoadStats.h"

#include "engine/assets/Assets.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"
#include "vox_format/VoxWriter.h"
#include "voxel/VoxelObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

/// What the stats service printed to its file so far.
std::string Printed(std::FILE* file) {
    std::fflush(file);
    // The stream stands at its end after the service's writes, so its position is the length of
    // the text.
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    // Back to the end, so that later output is appended and not written over what was just read.
    std::fseek(file, 0, SEEK_END);
    return text;
}

// The load line comes once every voxel object stands; an object whose model never loads stops the
// wait after the frame limit with a line that says so, and nothing is printed after that.
TEST(LevelLoadStatsTest, PrintsOnceWhenTheLevelStandsOrGivesUpOnAnObjectThatNeverDoes) {
    struct Case {
        bool withMissingModel;
        std::string expected;
    };
    for (const Case& c :
         {Case{false, "stats: level load "},
          Case{true, "did not stand within 20 frames (1 of 2 voxel objects without a mesh)"}}) {
        SCOPED_TRACE(c.withMissingModel ? "one model missing" : "every model there");
        testing_support::TempFolder assets;
        std::filesystem::create_directories(assets.Path() / "models");
        Pelmaro::VoxWriter writer;
        std::vector<Pelmaro::VoxWriter::Cell> cells;
        for (std::uint8_t x = 0; x < 3; ++x) cells.push_back({x, 0, 0, 1});
        writer.PlaceModel(writer.AddModel({3, 1, 1}, std::move(cells)), {0, 0, 0});
        writer.Save(assets.Path() / "models/row.vox");
        engine::Assets::Mount(assets.Path().string());

        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            // The inner scope ends the world, and with it the service that holds `out`, before the
            // file is closed.
            testing_support::EngineHarness h;
            h.world().AddService(std::make_unique<engine::PhysicsWorld>());
            h.world().AddService(std::make_unique<LevelLoadStats>(out, 20));
            h.Create("Row").AddComponent<Trelvik::VoxelObject>().path = "models/row.vox";
            if (c.withMissingModel)
                h.Create("Lost").AddComponent<Trelvik::VoxelObject>().path = "models/none.vox";
            h.Step(60);
            const std::string printed = Printed(out);
            EXPECT_NE(printed.find(c.expected), std::string::npos) << printed;
            // First and last match coincide when the line occurs once, and also when it is absent,
            // where both are npos.
            EXPECT_EQ(printed.find("stats: level load"), printed.rfind("stats: level load")) << printed;
            EXPECT_EQ(printed.find("did not stand") != std::string::npos, c.withMissingModel) << printed;
        }
        std::fclose(out);
        engine::Assets::Unmount();
    }
}

} // namespace
