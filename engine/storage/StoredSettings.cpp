#include "engine/storage/StoredSettings.h"

#include "engine/core/Log.h"
#include "engine/core/Printable.h"
#include "engine/storage/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <pwd.h>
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
#include <vector>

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
    bool readOnly = false;      ///< the file is read but never written (a newer game's, or one not kept)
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
    if (state.readOnly) return std::nullopt;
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

// What Load() made of a file it could parse.
struct LoadedFile {
    ValueMap values;
    std::vector<std::string> dropped;        ///< one "key (why)" per value that could not be read
    std::optional<std::int64_t> newerFormat; ///< the file's "format", when newer than this game's
};

/// A key or value from the file as a message shows it: quoted, control characters escaped.
std::string FromFile(std::string_view text) {
    return Printable(text, 60);
}

// Reads the file. Returns the reason nothing in it can be used (it cannot be read, is not a JSON
// object, or has a "format" this game cannot know the meaning of), or nothing with `out` filled:
// every value that can be read is, and each one that cannot is listed in `out.dropped`.
std::optional<std::string> Load(const std::filesystem::path& file, LoadedFile& out) {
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
    // Files without a version are hand-made ones of the first format. A newer game keeps the keys
    // this one knows where they were (it only adds), so its file is read for those; a version
    // that was never written by any game is not a file we can make sense of.
    LoadedFile loaded;
    if (root.contains("format")) {
        const auto& format = root["format"];
        if (!format.is_number_integer() || format.get<std::int64_t>() < kFormat)
            return "its \"format\" " + FromFile(format.dump()) + " is not one this game reads";
        if (format.get<std::int64_t>() > kFormat) loaded.newerFormat = format.get<std::int64_t>();
    }
    auto drop = [&](std::string_view key, const char* why) {
        loaded.dropped.push_back(FromFile(key) + " (" + why + ")");
    };

    if (root.contains("ints")) {
        const auto& ints = root["ints"];
        if (!ints.is_object())
            drop("ints", "not an object");
        else
            for (const auto& [key, item] : ints.items()) {
                if (!item.is_number_integer()) {
                    drop(key, "not an integer");
                    continue;
                }
                bool tooBig = item.is_number_unsigned()
                                  ? item.get<std::uint64_t>() >
                                        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                                  : item.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                                        item.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max();
                if (tooBig) {
                    drop(key, "out of the int range");
                    continue;
                }
                loaded.values[key] = Value{false, static_cast<std::int32_t>(item.get<std::int64_t>()), 0.0f};
            }
    }
    if (root.contains("floats")) {
        const auto& floats = root["floats"];
        if (!floats.is_object())
            drop("floats", "not an object");
        else
            for (const auto& [key, item] : floats.items()) {
                if (!item.is_number()) {
                    drop(key, "not a number");
                    continue;
                }
                double number = item.get<double>();
                if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
                    drop(key, "out of the float range");
                    continue;
                }
                // The int is the one kept: the purse and the other counters are ints.
                if (loaded.values.count(key)) {
                    drop(key, "also stored as an int, which is kept");
                    continue;
                }
                loaded.values[key] = Value{true, 0, static_cast<float>(number)};
            }
    }
    out = std::move(loaded);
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

std::filesystem::path HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir)
        return user->pw_dir;
    return {};
}

void LogIf(const std::optional<std::string>& warning) {
    if (warning) Log::Warning(*warning);
}

// A file nothing can be read from is renamed aside and the game starts afresh. Writing over a
// file that could not be kept would destroy the player's data, so then nothing is persisted.
bool SetAside(SettingsState& state, const std::filesystem::path& file, const std::string& bad,
              std::optional<std::string>& warning) {
    std::filesystem::path aside = AsideName(file);
    std::error_code renameError;
    std::filesystem::rename(file, aside, renameError);
    if (renameError) {
        warning = "Stored settings file " + file.string() + " is unreadable (" + bad +
                  ") and could not be moved aside (" + renameError.message() +
                  "); defaults apply and stored settings are kept in memory only";
        return false;
    }
    warning = "Stored settings file " + file.string() + " is unreadable (" + bad + "); moved it to " +
              aside.string() + ", defaults apply";
    state.file = file;
    return true;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// Takes the values read from a sound file. A file of a newer game is never written by this one
// (it would lose what the newer game keeps there): its values apply, changes stay in memory. A
// file with values that could not be read is copied aside as it was and rewritten at once with
// the rest, so the purse it holds is on disk in a form this game reads before play begins.
bool Adopt(SettingsState& state, const std::filesystem::path& file, LoadedFile loaded,
           std::optional<std::string>& warning) {
    state.values = std::move(loaded.values);
    state.file = file;
    std::string dropped =
        loaded.dropped.empty() ? "" : "; could not read " + Joined(loaded.dropped) + ", their defaults apply";
    if (loaded.newerFormat) {
        state.readOnly = true;
        warning = "Stored settings file " + file.string() + " is of a newer game (format " +
                  std::to_string(*loaded.newerFormat) +
                  "); its values apply, but changes are kept in memory " + "only so that it stays whole" +
                  dropped;
        return true;
    }
    if (loaded.dropped.empty()) return true;
    std::filesystem::path aside = AsideName(file);
    std::error_code copyError;
    std::filesystem::copy_file(file, aside, copyError);
    if (copyError) {
        state.readOnly = true;
        warning = "Stored settings file " + file.string() + dropped.substr(1) + "; the file could not be " +
                  "copied aside (" + copyError.message() + "), so changes are kept in memory only";
        return true;
    }
    warning = "Stored settings file " + file.string() + dropped.substr(1) + "; kept the original as " +
              aside.string();
    if (std::optional<std::string> failed = Persist(state)) *warning += ". " + *failed;
    return true;
}

} // namespace

std::filesystem::path StoredSettings::DefaultDataDir() {
    // Relative values of XDG_DATA_HOME are invalid by the XDG rules and are ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "voxel-demolition";
    std::filesystem::path home = HomeDir();
    if (home.empty()) return std::filesystem::temp_directory_path() / "voxel-demolition";
    return home / ".local" / "share" / "voxel-demolition";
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
        state.readOnly = false;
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
            } else {
                LoadedFile loaded;
                if (std::optional<std::string> bad = Load(file, loaded))
                    opened = SetAside(state, file, *bad, warning);
                else
                    opened = Adopt(state, file, std::move(loaded), warning);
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
    state.readOnly = false;
}

bool StoredSettings::IsOpen() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return !state.file.empty() && !state.readOnly;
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
        if (state.file.empty() || state.readOnly) return false;
        warning = Persist(state);
        saved = !state.writeFailing;
    }
    LogIf(warning);
    return saved;
}

} // namespace engine
