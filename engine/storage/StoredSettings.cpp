#include "engine/storage/StoredSettings.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/storage/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace engine {

namespace {

constexpr const char* kFileName = "settings.json";
constexpr int kFormat = 1;
// The game keeps a handful of keys; anything this big is not a file we wrote.
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

struct Value {
    bool isFloat = false;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
};

using ValueMap = std::map<std::string, Value, std::less<>>;

struct SettingsState {
    std::mutex mutex;
    ValueMap values;
    std::filesystem::path file; ///< empty while in memory only
    bool writeFailing = false;  ///< a write failed and no later one succeeded (warn once per streak)
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

std::string ErrnoText() {
    return std::strerror(errno);
}

/// A key as a message shows it: cut after 60 bytes.
std::string Shown(std::string_view key) {
    return "\"" + std::string(key.substr(0, 60)) + (key.size() > 60 ? "...\"" : "\"");
}

// The file's text, written compactly (the reader takes no more than kMaxFileBytes, and indentation
// would spend that on spaces). Returns why the values cannot be written as a file the reader
// accepts, or nothing with `text` filled.
std::optional<std::string> Serialise(const ValueMap& values, std::string& text) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (value.isFloat)
            floats[key] = static_cast<double>(value.floatValue);
        else
            ints[key] = value.intValue;
    }
    nlohmann::json root = {{"format", kFormat}, {"ints", std::move(ints)}, {"floats", std::move(floats)}};
    try {
        text = root.dump() + "\n";
    } catch (const nlohmann::json::type_error&) {
        return "a key is not valid UTF-8 text";
    }
    if (text.size() > kMaxFileBytes)
        return "the settings file would be " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(kMaxFileBytes) + " it may hold";
    return std::nullopt;
}

// Writes `text` if a file is open. Returns the warning to log (outside the lock), if any.
std::optional<std::string> Write(SettingsState& state, const std::string& text) {
    std::optional<std::string> failure = AtomicFile::Write(state.file, text);
    if (!failure) {
        state.writeFailing = false;
        return std::nullopt;
    }
    bool first = !state.writeFailing;
    state.writeFailing = true;
    if (!first) return std::nullopt;
    return "Cannot save stored settings (" + *failure + "); changes are kept in memory until a save succeeds";
}

// Persists the values if a file is open. Returns the warning to log (outside the lock), if any.
std::optional<std::string> Persist(SettingsState& state) {
    if (state.file.empty()) return std::nullopt;
    std::string text;
    if (std::optional<std::string> refused = Serialise(state.values, text))
        return "Cannot save stored settings (" + *refused + ")";
    return Write(state, text);
}

// Stores `value` under `key` and persists it; a change the file could not hold (or its reader
// would refuse) is undone with a warning instead. Returns the warning to log, if any.
std::optional<std::string> Change(SettingsState& state, std::string_view key, const Value& value) {
    auto it = state.values.find(key);
    std::optional<Value> previous;
    if (it != state.values.end()) {
        previous = it->second;
        it->second = value;
    } else {
        it = state.values.emplace(std::string(key), value).first;
    }
    if (state.file.empty()) return std::nullopt;
    std::string text;
    if (std::optional<std::string> refused = Serialise(state.values, text)) {
        if (previous)
            it->second = *previous;
        else
            state.values.erase(it);
        return "Stored setting " + Shown(key) + " not changed: " + *refused;
    }
    return Write(state, text);
}

// Reads and checks the file. Returns the reason it is unusable, or nothing with `out` filled.
std::optional<std::string> Load(const std::filesystem::path& file, ValueMap& out) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot read it: " + ec.message();
    if (size > kMaxFileBytes) return "it is " + std::to_string(size) + " bytes, far too large";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot open it: " + ErrnoText();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return "cannot read it";
    nlohmann::json root = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (root.is_discarded()) return "it is not valid JSON";
    if (!root.is_object()) return "it does not hold a JSON object";
    // Files without a version are hand-made ones of the first format; a later version may mean
    // something else by the same keys, so it is not read as this one.
    if (root.contains("format") && root["format"] != kFormat)
        return "its \"format\" " + root["format"].dump().substr(0, 40) + " is not one this game reads";

    ValueMap values;
    if (root.contains("ints")) {
        const auto& ints = root["ints"];
        if (!ints.is_object()) return "\"ints\" is not an object";
        for (const auto& [key, item] : ints.items()) {
            if (!item.is_number_integer()) return "int \"" + key + "\" is not an integer";
            auto wide = item.get<std::int64_t>();
            if (item.is_number_unsigned() &&
                item.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())
                return "int \"" + key + "\" is out of range";
            if (wide < std::numeric_limits<std::int32_t>::min() ||
                wide > std::numeric_limits<std::int32_t>::max())
                return "int \"" + key + "\" is out of range";
            values[key] = Value{false, static_cast<std::int32_t>(wide), 0.0f};
        }
    }
    if (root.contains("floats")) {
        const auto& floats = root["floats"];
        if (!floats.is_object()) return "\"floats\" is not an object";
        for (const auto& [key, item] : floats.items()) {
            if (!item.is_number()) return "float \"" + key + "\" is not a number";
            double number = item.get<double>();
            if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
                return "float \"" + key + "\" is out of range";
            if (values.count(key)) return "\"" + key + "\" is stored both as an int and as a float";
            values[key] = Value{true, 0, static_cast<float>(number)};
        }
    }
    out = std::move(values);
    return std::nullopt;
}

std::filesystem::path AsideName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = file.filename().string() + ".corrupt-" + stamp;
    std::filesystem::path aside = file.parent_path() / base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(aside, ec); ++n)
        aside = file.parent_path() / (base + "-" + std::to_string(n));
    return aside;
}

// A temporary left by a write that never reached its rename (a crash): the real file still holds
// the last complete state, so the leftover is only clutter.
// A linked settings file has its temporaries beside the link's target.
void RemoveLeftoverTemps(const std::filesystem::path& file) {
    const std::filesystem::path target = AtomicFile::Target(file);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string prefix = AtomicFile::TempPrefix(target);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

void LogIf(const std::optional<std::string>& warning) {
    if (warning) Log::Warning(*warning);
}

} // namespace

std::filesystem::path StoredSettings::DefaultDataDir() {
    return platform::DefaultDataFolder();
}

bool StoredSettings::Open(const std::filesystem::path& dataDir) {
    std::optional<std::string> warning;
    bool opened = false;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        state.values.clear();
        state.file.clear();
        state.writeFailing = false;
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        if (ec || !std::filesystem::is_directory(dataDir)) {
            warning = "Cannot create the data folder " + dataDir.string() + " (" +
                      (ec ? ec.message() : std::string("not a folder")) +
                      "); stored settings are kept in memory only";
        } else {
            std::filesystem::path file = dataDir / kFileName;
            RemoveLeftoverTemps(file);
            std::filesystem::file_status status = std::filesystem::symlink_status(file, ec);
            if (status.type() == std::filesystem::file_type::not_found) {
                state.file = file;
                opened = true;
            } else if (std::optional<std::string> bad = Load(file, state.values)) {
                std::filesystem::path aside = AsideName(file);
                std::error_code renameError;
                std::filesystem::rename(file, aside, renameError);
                if (renameError) {
                    // Writing over a file we could not keep would destroy the player's data.
                    warning = "Stored settings file " + file.string() + " is unreadable (" + *bad +
                              ") and could not be moved aside (" + renameError.message() +
                              "); defaults apply and stored settings are kept in memory only";
                } else {
                    warning = "Stored settings file " + file.string() + " is unreadable (" + *bad +
                              "); moved it to " + aside.string() + ", defaults apply";
                    state.file = file;
                    opened = true;
                }
            } else {
                state.file = file;
                opened = true;
            }
        }
    }
    LogIf(warning);
    return opened;
}

void StoredSettings::Close() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.values.clear();
    state.file.clear();
    state.writeFailing = false;
}

bool StoredSettings::IsOpen() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return !state.file.empty();
}

std::filesystem::path StoredSettings::FilePath() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.file;
}

std::int32_t StoredSettings::GetInt(std::string_view key, std::int32_t defaultValue) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.values.find(key);
    return it != state.values.end() && !it->second.isFloat ? it->second.intValue : defaultValue;
}

void StoredSettings::SetInt(std::string_view key, std::int32_t value) {
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.values.find(key);
        if (it != state.values.end() && !it->second.isFloat && it->second.intValue == value) return;
        warning = Change(state, key, Value{false, value, 0.0f});
    }
    LogIf(warning);
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.values.find(key);
    return it != state.values.end() && it->second.isFloat ? it->second.floatValue : defaultValue;
}

void StoredSettings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("Stored setting " + Shown(key) + " not changed: " + std::to_string(value) +
                     " is not a finite number");
        return;
    }
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.values.find(key);
        if (it != state.values.end() && it->second.isFloat && it->second.floatValue == value) return;
        warning = Change(state, key, Value{true, 0, value});
    }
    LogIf(warning);
}

bool StoredSettings::HasKey(std::string_view key) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.values.find(key) != state.values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto it = state.values.find(key);
        if (it == state.values.end()) return;
        state.values.erase(it);
        warning = Persist(state);
    }
    LogIf(warning);
}

void StoredSettings::DeleteAll() {
    std::optional<std::string> warning;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (state.values.empty()) return;
        state.values.clear();
        warning = Persist(state);
    }
    LogIf(warning);
}

bool StoredSettings::Save() {
    std::optional<std::string> warning;
    bool saved = false;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (state.file.empty()) return false;
        warning = Persist(state);
        saved = !state.writeFailing;
    }
    LogIf(warning);
    return saved;
}

} // namespace engine
