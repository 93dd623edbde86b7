// The level scenes level-gen makes from the BombLevel template: the committed ones are exactly what
// it writes today, the pieces and the goal zone stand where the table puts them, and a template that
// lacks a part of the level is refused by name.
#include "tests/support/TestSupport.h"
#include "tools/level-gen/LevelScenes.h"
#include "tools/level-gen/LevelTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::filesystem::current_path() / path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

const nlohmann::json* Named(const nlohmann::json& objects, const std::string& name) {
    for (const auto& object : objects)
        if (object.value("name", "") == name) return &object;
    return nullptr;
}

glm::vec3 Vec(const nlohmann::json& v) {
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

TEST(LevelScenesGen, TheCommittedScenesAreWhatLevelGenWrites) {
    const auto files = levelgen::LevelSceneFiles(ReadSource("assets/scenes/BombLevel.json"),
                                                 ReadSource("assets/scenes/MainMenu.json"));
    ASSERT_EQ(files.size(), 2 * levelgen::Levels().size() + 1);
    for (const auto& file : files)
        EXPECT_TRUE(ReadSource("assets/" + file.path) == file.text)
            << "assets/" << file.path << " differs from what the table makes: run level-gen --scenes assets";
    // The menu keeps everything else it holds: only the level list is rewritten.
    EXPECT_EQ(levelgen::MenuWithLevelList(ReadSource("assets/scenes/MainMenu.json")),
              ReadSource("assets/scenes/MainMenu.json"));
}

// In the scene the model's front (-y) faces +z and its right (+x) is +x; the goal zone lies beyond
// the pieces on the side the table names, on the ground.
TEST(LevelScenesGen, GoalZonesLieBesideThePiecesOnTheirSide) {
    const std::string templateText = ReadSource("assets/scenes/BombLevel.json");
    for (const auto& level : levelgen::Levels()) {
        SCOPED_TRACE(level.name);
        const levelgen::LevelModel model = levelgen::BuildLevelModel(level);
        const auto scene = nlohmann::json::parse(levelgen::LevelSceneText(templateText, level, model));
        const auto& objects = scene["objects"];
        const levelgen::SceneMapping map{level.size};
        glm::vec3 lo(1e9f), hi(-1e9f);
        std::vector<glm::vec3> corners, centres;
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            const auto& part = model.parts[i];
            const auto* piece = Named(objects, model.parts.size() == 1 ? "Structure" : part.name);
            ASSERT_NE(piece, nullptr) << part.name;
            const glm::vec3 origin = Vec((*piece)["transform"]["position"]);
            const float yaw = (*piece)["transform"]["rotation"][1].get<float>();
            // Turned half round, x and z change sign about the model's centre.
            const glm::vec3 turn = levelgen::TurnedHalfRound(level) ? glm::vec3(-1, 1, -1) : glm::vec3(1);
            EXPECT_EQ(yaw, levelgen::TurnedHalfRound(level) ? 180.0f : 0.0f);
            EXPECT_NEAR(glm::length(origin - turn * map.PieceOrigin(part.lo)), 0.0f, 1e-3f);
            // The piece's cells, seen through the mesh child's offset, from its own corner.
            const glm::vec3 a = origin + turn * glm::vec3(-1.0f, 0.0f, 1.0f);
            const glm::vec3 b = a + turn * glm::vec3(part.size.x, part.size.z, -part.size.y);
            lo = glm::min(lo, glm::min(a, b));
            hi = glm::max(hi, glm::max(a, b));
            // Blasts drive pieces towards the mesh child, at the piece's first cell: it must stand on
            // the goal's side of the piece, or nothing the player breaks off flies the right way.
            corners.push_back(origin + turn * glm::vec3(-0.5f, 0.5f, 0.5f));
            centres.push_back(0.5f * (a + b));
        }
        EXPECT_NEAR(lo.y, 0.0f, 1e-3f) << "standing on the ground";
        const auto* zone = Named(objects, "GoalZone");
        ASSERT_NE(zone, nullptr);
        const glm::vec3 centre = Vec((*zone)["transform"]["position"]);
        glm::vec3 size(0.0f);
        for (const auto& component : (*zone)["components"])
            if (component["type"] == "engine::BoxCollider") size = Vec(component["size"]);
        EXPECT_NEAR(centre.y - 0.5f * size.y, 0.0f, 1e-3f) << "the zone's floor is the ground";
        switch (level.goal.side) {
        case levelgen::GoalSide::Left: EXPECT_LT(centre.x + 0.5f * size.x, lo.x); break;
        case levelgen::GoalSide::Right: EXPECT_GT(centre.x - 0.5f * size.x, hi.x); break;
        case levelgen::GoalSide::Front: EXPECT_GT(centre.z - 0.5f * size.z, hi.z); break;
        case levelgen::GoalSide::Back: EXPECT_LT(centre.z + 0.5f * size.z, lo.z); break;
        }
        const bool acrossX = level.goal.side == levelgen::GoalSide::Left || level.goal.side == levelgen::GoalSide::Right;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const float towardsGoal = acrossX ? (centre.x - centres[i].x) * (corners[i].x - centres[i].x)
                                              : (centre.z - centres[i].z) * (corners[i].z - centres[i].z);
            EXPECT_GT(towardsGoal, 0.0f) << model.parts[i].name << ": its blasts drive it away from the goal";
        }
    }
}

TEST(LevelScenesGen, ATemplateWithoutAPartOfTheLevelIsRefusedByName) {
    const std::string templateText = ReadSource("assets/scenes/BombLevel.json");
    const auto& level = levelgen::Levels()[0];
    const levelgen::LevelModel model = levelgen::BuildLevelModel(level);
    for (const std::string name : {"GoalZone", "Placer", "Main Camera", "Structure"}) {
        auto scene = nlohmann::ordered_json::parse(templateText);
        auto& objects = scene["objects"];
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if ((*it)["name"] == name) {
                objects.erase(it);
                break;
            }
        try {
            levelgen::LevelSceneText(scene.dump(), level, model);
            ADD_FAILURE() << name << ": accepted";
        } catch (const levelgen::SceneTemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(levelgen::LevelSceneText("not json", level, model), levelgen::SceneTemplateError);
    EXPECT_THROW(levelgen::MenuWithLevelList("{\"objects\": []}"), levelgen::SceneTemplateError);
}

TEST(LevelScenesGen, TheToolWritesTheScenesIntoAnAssetFolderAndNamesOneItCannotRead) {
    testing_support::TempFolder folder;
    folder.Write("scenes/BombLevel.json", ReadSource("assets/scenes/BombLevel.json"));
    folder.Write("scenes/MainMenu.json", ReadSource("assets/scenes/MainMenu.json"));
    const auto run = [](const std::string& arguments) {
        auto result = testing_support::RunCommand("{ " + std::string(LEVEL_GEN_PATH) + " " + arguments + " 2>&1; }");
        return std::pair{result.exitCode, result.out};
    };
    auto [code, out] = run("--scenes " + folder.Path().string());
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(ReadSource("assets/scenes/Level12.json"), [&] {
        std::ifstream in(folder.Path() / "scenes/Level12.json");
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }());
    EXPECT_NE(out.find("25 scene files"), std::string::npos) << out;
    std::tie(code, out) = run("--scenes " + (folder.Path() / "nowhere").string());
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("nowhere/scenes/BombLevel.json"), std::string::npos) << out;
}

} // namespace
