/*
 * Tests the analytics SDK as a game would meet it: installed into a harness's world, driven by
 * stepped frames and fed level events. Readiness needs Start and then a frame, while level events
 * go straight to analytics.jsonl in the given FolderStore without either. Reading that file back,
 * or SentEvents when it cannot be written, shows what was recorded.
 */
#include "engine/sdk/QuorvelSdk.h"
#include "engine/storage/FolderStore.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A missing file gives an empty list, and a line that is not complete JSON makes parse throw, so
// half-written or merged events fail the calling test.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(QuorvelSdk, ReadyComesOnALaterFrameAndEachListenerRunsOnce) {
    testing_support::EngineHarness h;
    auto& sdk = engine::QuorvelSdk::Install(h.world(), {});
    int calls = 0;
    sdk.AddReadyListener([&] { ++calls; });
    h.Step(); // not started yet: nothing happens
    EXPECT_EQ(calls, 0);
    sdk.Start();
    EXPECT_FALSE(sdk.IsReady());
    EXPECT_EQ(calls, 0) << "a real SDK reports ready only after it has reached its servers";
    h.Step();
    EXPECT_TRUE(sdk.IsReady());
    EXPECT_EQ(calls, 1);
    // A listener added after ready runs at the next frame; a second start changes nothing.
    sdk.AddReadyListener([&] { calls += 10; });
    sdk.Start();
    // Three frames expose a repeat: 1 from the first listener plus 10 from the second gives 11,
    // but a second listener run on each frame would give 31.
    h.Step(3);
    EXPECT_EQ(calls, 11);
}

TEST(QuorvelSdk, LevelEventsAreAppendedAsOneJsonLineEachAndSurviveTheNextRun) {
    testing_support::TempFolder folder;
    const auto file = folder.Path() / "sub" / "analytics.jsonl";
    {
        testing_support::EngineHarness h;
        auto& sdk =
            engine::QuorvelSdk::Install(h.world(), std::make_shared<engine::FolderStore>(file.parent_path()));
        sdk.LevelStarted(3);
        // Flushed per event: readable before the SDK closes.
        ASSERT_EQ(ReadLines(file).size(), 1u);
        sdk.LevelCompleted(3);
    }
    {
        testing_support::EngineHarness h;
        // A second harness stands for the next run; had it truncated the file, only its own line
        // would be left instead of three.
        engine::QuorvelSdk::Install(h.world(), std::make_shared<engine::FolderStore>(file.parent_path()))
            .LevelFailed(4);
    }
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 3u);
    const char* kinds[] = {"level_started", "level_completed", "level_failed"};
    const int levels[] = {3, 3, 4};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]["event"], kinds[i]);
        EXPECT_EQ(lines[i]["level"], levels[i]);
        EXPECT_GT(lines[i]["t"].get<double>(), 1.6e9) << "wall-clock seconds since 1970";
    }
}

TEST(QuorvelSdk, AnUnwritableFileWarnsOnceAndKeepsTheEventsInMemory) {
    testing_support::TempFolder folder;
    testing_support::EngineHarness h;
    // A folder where the file should be: it cannot be opened for writing.
    std::filesystem::create_directories(folder.Path() / "analytics.jsonl");
    auto& sdk = engine::QuorvelSdk::Install(h.world(), std::make_shared<engine::FolderStore>(folder.Path()));
    sdk.LevelStarted(0);
    sdk.LevelStarted(1);
    // Two events fail to reach the file, yet only one warning may appear.
    EXPECT_EQ(h.log.Count(engine::LogLevel::Warning, "cannot write"), 1);
    ASSERT_EQ(sdk.SentEvents().size(), 2u);
    EXPECT_EQ(sdk.SentEvents()[1].level, 1);
}

} // namespace
