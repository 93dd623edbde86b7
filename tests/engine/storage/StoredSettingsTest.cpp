/*
 * Tests the process-wide settings store by opening it on a temporary folder, changing values,
 * closing it and opening it again, the way one game run follows another. Values live in static
 * state and, while a store is open for writing, each accepted change is written through to
 * settings.json. LogCapture counts the warnings, and the folder listing shows which files were
 * kept, set aside or cleared. A last test checks how the default data folder is chosen from the
 * environment.
 */
#include "engine/storage/StoredSettings.h"

#include "engine/core/Log.h"
#include "engine/storage/FolderStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using engine::StoredSettings;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Sorted because directory order is unspecified; settings.json then comes before any
// settings.json.corrupt- name, which lets the tests index the result.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

class StoredSettingsTest : public ::testing::Test {
protected:
    // StoredSettings is static, so values left by an earlier test in the process are dropped
    // first. The folder is only named here, not created, because some tests need Open to create it
    // or to find something else in its place.
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        StoredSettings::Close();
        dir = temp.Path() / "data" / "voxel-demolition";
        file = dir / "settings.json";
    }
    // Closes before the temp member removes its folder, so no store stays open on a deleted path.
    void TearDown() override {
        StoredSettings::Close();
        engine::Log::SetConsoleEnabled(true);
    }

    /// A fresh folder store on `dir`, as the app makes one.
    std::shared_ptr<engine::FileStore> Store() const { return std::make_shared<engine::FolderStore>(dir); }

    testing_support::TempFolder temp;
    fs::path dir;
    fs::path file;
};

TEST_F(StoredSettingsTest, InMemoryWithoutOpen) {
    EXPECT_FALSE(StoredSettings::IsOpen());
    EXPECT_EQ(StoredSettings::GetFloat("MasterVolume", 0.25f), 0.25f);
    StoredSettings::SetFloat("MasterVolume", 0.5f);
    StoredSettings::SetInt("playerGold", 7);
    EXPECT_EQ(StoredSettings::GetFloat("MasterVolume", 0.25f), 0.5f);
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 7);
    EXPECT_FALSE(StoredSettings::Save()) << "nothing is persisted";
    EXPECT_EQ(StoredSettings::Store(), nullptr);
}

TEST_F(StoredSettingsTest, ValuesSurviveAReopenExactly) {
    ASSERT_TRUE(StoredSettings::Open(Store())); // creates the nested folder
    ASSERT_NE(StoredSettings::Store(), nullptr);
    EXPECT_EQ(StoredSettings::Store()->Describe("settings.json"), file.string());
    EXPECT_FALSE(fs::exists(file)) << "no values yet, nothing written";
    // 0.1f and 0.0001f have no exact binary form, and they are compared for equality later, so the
    // text in the file must bring back the identical float.
    StoredSettings::SetFloat("MasterVolume", 0.1f);
    StoredSettings::SetFloat("FXVolume", 0.0001f);
    // The lowest int is written as a difference because 2147483648 does not fit in an int, so
    // negating it would not give an int.
    StoredSettings::SetInt("playerGold", -2147483647 - 1);
    StoredSettings::SetInt("playerGem", 2147483647);

    // Written through: the file on disk already holds everything, and no temporary is left.
    nlohmann::json onDisk = nlohmann::json::parse(ReadFile(file));
    EXPECT_EQ(onDisk["ints"]["playerGem"], 2147483647);
    EXPECT_EQ(FilesIn(dir), std::vector<fs::path>{"settings.json"});

    StoredSettings::Close();
    // Close empties the memory, so the values read after the next Open must come from the file.
    EXPECT_FALSE(StoredSettings::HasKey("MasterVolume"));
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(StoredSettings::GetFloat("MasterVolume", 1.0f), 0.1f);
    EXPECT_EQ(StoredSettings::GetFloat("FXVolume", 1.0f), 0.0001f);
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), -2147483647 - 1);
    EXPECT_EQ(StoredSettings::GetInt("playerGem"), 2147483647);
}

TEST_F(StoredSettingsTest, AKeyKeepsItsTypeAcrossAReopen) {
    ASSERT_TRUE(StoredSettings::Open(Store()));
    StoredSettings::SetInt("count", 3);
    StoredSettings::SetFloat("volume", 0.5f);
    StoredSettings::SetFloat("switched", 1.0f);
    StoredSettings::SetInt("switched", 4); // the later type replaces the earlier one
    // The first pass reads the live values; the reopen at its end makes the second pass read the
    // same answers from the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "live" : "reopened");
        EXPECT_EQ(StoredSettings::GetInt("count", -1), 3);
        EXPECT_EQ(StoredSettings::GetFloat("count", -1.0f), -1.0f)
            << "an int read as float gives the default";
        EXPECT_EQ(StoredSettings::GetFloat("volume", -1.0f), 0.5f);
        EXPECT_EQ(StoredSettings::GetInt("volume", -1), -1) << "a float read as int gives the default";
        EXPECT_EQ(StoredSettings::GetInt("switched", -1), 4);
        EXPECT_EQ(StoredSettings::GetFloat("switched", -1.0f), -1.0f);
        EXPECT_TRUE(StoredSettings::HasKey("count"));
        EXPECT_TRUE(StoredSettings::HasKey("volume"));
        StoredSettings::Close();
        ASSERT_TRUE(StoredSettings::Open(Store()));
    }
}

TEST_F(StoredSettingsTest, DeletesArePersisted) {
    ASSERT_TRUE(StoredSettings::Open(Store()));
    StoredSettings::SetInt("a", 1);
    StoredSettings::SetInt("b", 2);
    StoredSettings::SetFloat("c", 3.0f);
    StoredSettings::DeleteKey("a");
    StoredSettings::DeleteKey("absent");
    StoredSettings::Close();
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_FALSE(StoredSettings::HasKey("a"));
    EXPECT_EQ(StoredSettings::GetInt("a", 9), 9);
    EXPECT_EQ(StoredSettings::GetInt("b"), 2);

    StoredSettings::DeleteAll();
    StoredSettings::Close();
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_FALSE(StoredSettings::HasKey("b"));
    EXPECT_FALSE(StoredSettings::HasKey("c"));
}

TEST_F(StoredSettingsTest, WriteCutShortBeforeItsRenameKeepsTheOldValues) {
    ASSERT_TRUE(StoredSettings::Open(Store()));
    StoredSettings::SetInt("playerGold", 5);
    StoredSettings::Close();
    // A crash mid-write leaves a partial temporary beside the intact file.
    WriteFile(dir / "settings.json.tmp-4242", "{\"format\": 1, \"ints\": {\"playerGold\": 9");

    // The capture starts before Open so that it sees any warning given while loading; a leftover
    // temporary is normal after a crash and should give none.
    engine::LogCapture capture;
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 5);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(FilesIn(dir), std::vector<fs::path>{"settings.json"}) << "the leftover is cleared";
}

TEST_F(StoredSettingsTest, CorruptFileIsSetAsideWithOneWarningAndDefaultsApply) {
    // Each case is rejected as a whole. An empty file counts as corrupt, and both the text "1" and
    // the number 0 are refused as a format. The garbage passes its length, 10, because it starts
    // with a zero byte and would otherwise become an empty string.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", "{\n    \"format\": 1,\n    \"ints\": {\n        \"playerGold\": 5"},
        {"empty", ""},
        {"binary garbage", std::string("\x00\xff\x13garbage", 10)},
        {"not an object", "[1, 2, 3]"},
        {"format as text", R"({"format": "1", "ints": {"playerGold": 5}})"},
        {"format no game wrote", R"({"format": 0, "ints": {"playerGold": 5}})"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        // Close comes before the folder is removed, and the folder is rebuilt so that the previous
        // case's files do not upset the count.
        StoredSettings::Close();
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteFile(file, contents);

        engine::LogCapture capture;
        ASSERT_TRUE(StoredSettings::Open(Store()));
        EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1);
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, file.string()));
        EXPECT_FALSE(StoredSettings::HasKey("playerGold"));
        EXPECT_EQ(StoredSettings::GetFloat("MasterVolume", 0.25f), 0.25f);

        // The bad file is kept, byte for byte, under a name of its own.
        std::vector<fs::path> files = FilesIn(dir);
        // One file means the bad one was moved rather than copied, and that no new settings.json
        // is written until a value changes.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].string().rfind("settings.json.corrupt-", 0), 0u) << files[0];
        EXPECT_EQ(ReadFile(dir / files[0]), contents);

        // The next change writes a fresh, sound file.
        StoredSettings::SetInt("playerGold", 1);
        StoredSettings::Close();
        ASSERT_TRUE(StoredSettings::Open(Store()));
        EXPECT_EQ(StoredSettings::GetInt("playerGold"), 1);
    }
}

TEST_F(StoredSettingsTest, OneBadValueIsDroppedAndThePurseIsKept) {
    // droppedKey is the key as the warning prints it, so the control character case expects ?[2J
    // in place of the raw escape byte.
    struct Case {
        const char* name;
        std::string contents;
        const char* droppedKey;
    };
    // A float tops out near 3.4e38, so 1e39 is dropped; 2147483648 and -2147483649 are each one
    // past the int limits. When a whole section is unusable, its name stands in for the key. The
    // cases without a format show that a missing one is accepted, unlike the wrong ones in the
    // test above.
    const Case cases[] = {
        {"float past the float range",
         R"({"format":1,"ints":{"playerGem":500},"floats":{"MasterVolume":1e39}})", "MasterVolume"},
        {"int past the int range", R"({"format":1,"ints":{"playerGem":500,"playerGold":2147483648}})",
         "playerGold"},
        {"int below the int range", R"({"ints":{"playerGem":500,"playerGold":-2147483649}})", "playerGold"},
        {"float where an int belongs", R"({"ints":{"playerGem":500,"playerGold":12.5}})", "playerGold"},
        {"text where a float belongs", R"({"ints":{"playerGem":500},"floats":{"MasterVolume":"loud"}})",
         "MasterVolume"},
        {"key of both types", R"({"ints":{"playerGem":500,"k":1},"floats":{"k":1.5}})", "k"},
        {"floats not an object", R"({"ints":{"playerGem":500},"floats":[0.5]})", "floats"},
        {"control characters in a key", "{\"ints\":{\"playerGem\":500,\"\\u001b[2J\":true}}", "?[2J"},
    };
    for (const auto& [name, contents, droppedKey] : cases) {
        SCOPED_TRACE(name);
        StoredSettings::Close();
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteFile(file, contents);

        engine::LogCapture capture;
        ASSERT_TRUE(StoredSettings::Open(Store()));
        EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1);
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, std::string("\"") + droppedKey + "\""));
        EXPECT_FALSE(capture.Contains(engine::LogLevel::Warning, "\x1b")) << "control characters are escaped";
        EXPECT_EQ(StoredSettings::GetInt("playerGem"), 500);
        EXPECT_TRUE(StoredSettings::IsOpen());

        // The original is kept aside byte for byte, and the file already holds the purse again.
        std::vector<fs::path> files = FilesIn(dir);
        // Unlike a wholly corrupt file, a partly good one is written back during Open, with no Set
        // needed, so both settings.json and the copy set aside are present.
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], "settings.json");
        EXPECT_EQ(files[1].string().rfind("settings.json.corrupt-", 0), 0u) << files[1];
        EXPECT_EQ(ReadFile(dir / files[1]), contents);
        StoredSettings::Close();
        // A fresh capture counts the reopen alone: the rewritten file must load without a warning,
        // so the repair happens only once.
        engine::LogCapture reopened;
        ASSERT_TRUE(StoredSettings::Open(Store()));
        EXPECT_EQ(reopened.Count(engine::LogLevel::Warning), 0);
        EXPECT_EQ(StoredSettings::GetInt("playerGem"), 500);
    }
}

TEST_F(StoredSettingsTest, AWholeNumberWrittenAsAFloatIsReadAsAnInt) {
    fs::create_directories(dir);
    // The JSON parser types 500.0 and -3e2 as floats, but their values are whole and in range, so
    // they load as 500 and -300. The 12.5 in the test above has a fraction and is dropped.
    WriteFile(file, R"({"format":1,"ints":{"playerGem":500.0,"playerGold":-3e2}})");
    engine::LogCapture capture;
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(StoredSettings::GetInt("playerGem"), 500);
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), -300);
}

TEST_F(StoredSettingsTest, ANewerGamesFileIsReadButNeverWritten) {
    fs::create_directories(dir);
    const std::string contents =
        R"({"format":2,"ints":{"playerGem":500},"floats":{"MasterVolume":0.5},"colours":{"hat":"red"}})";
    WriteFile(file, contents);

    engine::LogCapture capture;
    // Open returns true because the values were loaded, while IsOpen is false because changes will
    // not be saved; a caller cannot take one for the other.
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "newer"));
    EXPECT_EQ(StoredSettings::GetInt("playerGem"), 500);
    EXPECT_EQ(StoredSettings::GetFloat("MasterVolume"), 0.5f);
    EXPECT_FALSE(StoredSettings::IsOpen()) << "changes are not persisted";

    StoredSettings::SetInt("playerGem", 600);
    StoredSettings::DeleteKey("MasterVolume");
    EXPECT_EQ(StoredSettings::GetInt("playerGem"), 600) << "changes live on in memory";
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1) << "one warning in all";
    // Equal bytes prove that the unknown colours section survives; a rewrite from the known values
    // could lose it.
    EXPECT_EQ(ReadFile(file), contents);
    EXPECT_EQ(FilesIn(dir), std::vector<fs::path>{"settings.json"});
}

TEST_F(StoredSettingsTest, FailedWritesWarnOnceAndKeepTheValuesForALaterSave) {
    ASSERT_TRUE(StoredSettings::Open(Store()));
    StoredSettings::SetInt("playerGold", 1);
    fs::remove_all(dir); // the folder vanishes under the game

    engine::LogCapture capture;
    StoredSettings::SetInt("playerGold", 2);
    StoredSettings::SetFloat("MasterVolume", 0.5f);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Cannot save stored settings"), 1);
    EXPECT_FALSE(StoredSettings::Save()) << "a failed write is not reported as saved";
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 2);

    // With the folder back, one Save writes the whole set, so both values that failed earlier
    // reach the file without being set again.
    fs::create_directories(dir);
    EXPECT_TRUE(StoredSettings::Save());
    StoredSettings::Close();
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 2);
    EXPECT_EQ(StoredSettings::GetFloat("MasterVolume"), 0.5f);
}

TEST_F(StoredSettingsTest, NonFiniteFloatsAreRefused) {
    ASSERT_TRUE(StoredSettings::Open(Store()));
    StoredSettings::SetFloat("MasterVolume", 0.5f);
    engine::LogCapture capture;
    // JSON has no form for NaN or infinity. Each refusal warns, giving 2, and the earlier 0.5
    // stays in the file.
    StoredSettings::SetFloat("MasterVolume", std::numeric_limits<float>::quiet_NaN());
    StoredSettings::SetFloat("MasterVolume", std::numeric_limits<float>::infinity());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "MasterVolume"), 2);
    StoredSettings::Close();
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(StoredSettings::GetFloat("MasterVolume"), 0.5f);
}

TEST_F(StoredSettingsTest, TheWriterNeverWritesAFileItsReaderRefuses) {
    // 200,000 keys: about 2.6 MB written compactly, past the 4 MiB the reader takes if indented.
    std::string text = R"({"format": 1, "ints": {)";
    // The comma goes before every key but the first. A six-digit entry such as ,"key199999":1
    // takes 14 bytes; a line break and indent could add about 10 more per key, or 2 MB in all.
    for (int i = 0; i < 200000; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":1";
    text += "}}";
    fs::create_directories(dir);
    WriteFile(file, text);
    ASSERT_TRUE(StoredSettings::Open(Store()));
    StoredSettings::SetInt("playerGold", 5);

    // A change that would take the file past the limit, or that JSON cannot hold, is refused.
    engine::LogCapture capture;
    // The key alone is 2097152 bytes; added to the roughly 2.7 million already there, it goes past
    // 4194304.
    StoredSettings::SetInt(std::string(2 * 1024 * 1024, 'k'), 1);
    StoredSettings::SetFloat(std::string("bad\xff", 4), 1.0f);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "not changed"), 2);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "more than the 4194304"));
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "not valid UTF-8"));
    EXPECT_FALSE(StoredSettings::HasKey(std::string("bad\xff", 4))) << "the refused change is undone";

    StoredSettings::Close();
    capture.Clear();
    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 0) << "the file written is one the reader takes";
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 5);
    EXPECT_EQ(StoredSettings::GetInt("key199999"), 1);
}

TEST_F(StoredSettingsTest, ASymlinkedSettingsFileStaysALink) {
    fs::create_directories(dir);
    fs::create_directories(temp.Path() / "synced");
    WriteFile(temp.Path() / "synced" / "real.json", R"({"format": 1, "ints": {"playerGold": 1}})");
    // A relative link is resolved from the folder that holds it: two steps up from
    // data/voxel-demolition is the temporary root, where synced lies.
    fs::create_symlink(fs::path("..") / ".." / "synced" / "real.json", file);

    ASSERT_TRUE(StoredSettings::Open(Store()));
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 1);
    StoredSettings::SetInt("playerGold", 2);
    EXPECT_TRUE(fs::is_symlink(file)) << "the link is kept";
    EXPECT_EQ(nlohmann::json::parse(ReadFile(temp.Path() / "synced" / "real.json"))["ints"]["playerGold"], 2);
    EXPECT_EQ(FilesIn(temp.Path() / "synced"), std::vector<fs::path>{"real.json"}) << "no temporary left";
}

TEST_F(StoredSettingsTest, OpenFailsSoftlyWhenTheFolderCannotBeMade) {
    fs::create_directories(dir.parent_path());
    // A regular file at the folder's path makes creating the folder fail whatever rights the user
    // has, while a test built on permissions would not fail for root.
    WriteFile(dir, "a file where the folder should be");
    engine::LogCapture capture;
    EXPECT_FALSE(StoredSettings::Open(Store()));
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1);
    EXPECT_FALSE(StoredSettings::IsOpen());
    StoredSettings::SetInt("playerGold", 3); // still works, in memory
    EXPECT_EQ(StoredSettings::GetInt("playerGold"), 3);
}

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnv {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not stay valid after setenv. A null value removes the variable, which differs from setting
    // it to empty.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again instead of being left empty.
    ~ScopedEnv() { previous ? ::setenv(name, previous->c_str(), 1) : ::unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(DefaultDataDir, FollowsXdgDataHomeElseHome) {
    // Lives for the whole test, while each XDG_DATA_HOME value is undone at the end of its own
    // scope.
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(engine::DefaultDataDir(), fs::path("/data/xdg/voxel-demolition"));
    }
    // Unset, empty and relative values all fall back to HOME. The cast is needed because a bare
    // nullptr has another type, and the list's element type could not be deduced.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv xdg("XDG_DATA_HOME", ignored);
        EXPECT_EQ(engine::DefaultDataDir(), fs::path("/home/player/.local/share/voxel-demolition"));
    }
}

} // namespace
